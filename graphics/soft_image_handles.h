// Soft-image handles (kind 14).
#pragma once

// Deletes every soft image.
int ResetSoftImages();
