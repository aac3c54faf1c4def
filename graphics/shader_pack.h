// The library's programmable shaders: the decision whether they are used, and their device
// objects.
#pragma once

// Sets the shaders-on flag; 0.
int DetectShaderSupport();
int IsShaderPackInUse();
int CreateModelVertexDeclarations();
int ReleaseVertexDeclarations();
int ReleaseShaders();
// Closes the shader archive and frees its two buffers.
int CloseShaderPack();
