// The triangle loops of the 32-bit target.
#include "softrender/triangle_loops.h"

template softtri::TriangleFn softtri::FindTextured<softtri::Target::k32>(softtri::Source, int, bool,
                                                                         bool, bool);
template softtri::TriangleFn softtri::FindFlat<softtri::Target::k32>(int);
