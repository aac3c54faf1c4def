// The triangle loops of the 16-bit target.
#include "softrender/triangle_loops.h"

template softtri::TriangleFn softtri::FindTextured<softtri::Target::k16>(softtri::Source, int, bool,
                                                                         bool, bool);
template softtri::TriangleFn softtri::FindFlat<softtri::Target::k16>(int);
