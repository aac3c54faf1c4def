// Image loaders: the chain that tries each decoder on a stream until one accepts the data, and
// the six decoders it holds (BMP, JPEG, PNG, the raw "BGRA" format, TGA, DDS). Each decoder
// recognises its own format from the bytes; no file name extension is looked at.
#pragma once

#include "pixels/graph_image.h"
#include "system/files/stream.h"

// A decoder: 0 when it decoded the stream (read from its start) into the image; -1 otherwise,
// with the image zeroed and nothing it took kept.
using ImageLoader = int (*)(const StreamOps* ops, StreamHandle stream, GraphImage* image);

// Tries the loaders in order, each from offset 0 on a zeroed image. -1 (image zeroed) when
// every loader refused.
int ReadGraphImageStream(const StreamOps* ops, StreamHandle stream, GraphImage* image);

int LoadBmpGraphImage(const StreamOps* ops, StreamHandle stream, GraphImage* image);
int LoadJpegGraphImage(const StreamOps* ops, StreamHandle stream, GraphImage* image);
int LoadPngGraphImage(const StreamOps* ops, StreamHandle stream, GraphImage* image);
int LoadBgraGraphImage(const StreamOps* ops, StreamHandle stream, GraphImage* image);
int LoadTgaGraphImage(const StreamOps* ops, StreamHandle stream, GraphImage* image);
int LoadDdsGraphImage(const StreamOps* ops, StreamHandle stream, GraphImage* image);
