// Vector and matrix maths of the 3-D settings, the device transforms and the draw regions.
// Matrices are row-major with row vectors multiplied on the left (p' = p x M), so a translation
// sits in elements 12, 13 and 14 and A x B applies A first; the coordinate system is
// left-handed and projections map near to depth 0 and far to depth 1.
#pragma once

struct Vector3 {
    float x, y, z;
};

struct Matrix4 {
    float m[16];
};

int MatrixIdentity(Matrix4* out);
// out = a x b; out may be a or b; a null out writes nothing.
int MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b);
// out may be m.
int MatrixTranspose(Matrix4* out, const Matrix4* m);
// -1, writing nothing, when the determinant lies strictly between -1.0e-7 and 1.0e-7.
int MatrixInverse(Matrix4* out, const Matrix4* m);
// Aspect is height over width; a negative aspect reads the configured screen's. -1 on
// degenerate input (near and far too close, a field of view with no sine).
int MatrixPerspective(Matrix4* out, float fieldOfView, float nearZ, float farZ, float aspect);
// -1 when near and far are too close or the height is 0.
int MatrixOrtho(Matrix4* out, float height, float nearZ, float farZ, float aspect);
// Maps clip-space x, y in -1..1 to target pixels around the centre, y pointing down.
int MatrixViewport(Matrix4* out, float centreX, float centreY, float width, float height);
int MatrixLookAt(Matrix4* out, const Vector3* eye, const Vector3* target, const Vector3* up);

// (v, 1) x m without the division by w.
int Vector3Transform(Vector3* out, const Vector3* v, const Matrix4* m);
// The same without the translation.
int Vector3TransformNormal(Vector3* out, const Vector3* v, const Matrix4* m);
// v divided by its length; a zero vector is not tested for.
int Vector3Normalize(Vector3* out, const Vector3* v);
Vector3* Vector3Unit(Vector3* out, float x, float y, float z);
float Vector3Dot(const Vector3* a, const Vector3* b);
