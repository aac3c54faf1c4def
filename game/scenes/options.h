// Options and key configuration: the state the two scenes share.
#pragma once

// The highlighted item: 0 to 5 in the options, 0 to 4 in the key configuration; each scene
// sets it when it hands over to the other.
extern int OptionsCursor;

constexpr int kVolumeStepMax = 20;
