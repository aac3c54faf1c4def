// Options and key configuration: the state the two scenes share.
#pragma once

struct OptionsBlock {
    // The highlighted item: 0 to 5 in the options, 0 to 4 in the key configuration; each scene
    // sets it when it hands over to the other, so nothing is set anew on entry.
    int OptionsCursor = 0;
};

extern OptionsBlock Options;

template <class V>
void VisitFields(V& v, OptionsBlock& b) {
    v.Kept("OptionsCursor", b.OptionsCursor);
}

constexpr int kVolumeStepMax = 20;
