// The buffer handle table (kind 8): 512 slots, each owning one tracked block. Nothing in the
// system creates buffer handles; the shut-down sequences still empty the table.
#pragma once

// 0 when the handle was deleted, -1 when it is not valid.
int ReleaseBufferHandle(int handle);
// Releases every slot in use; returns 0.
int ReleaseAllBufferHandles();
