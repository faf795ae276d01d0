// 4 by 4 matrices as GL keeps them: column-major, single precision.
#pragma once

#include <cstddef>

#include "pipeline.h"

namespace gl11 {

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int column) { return m[std::size_t(column * 4 + row)]; }
    float at(int row, int column) const { return m[std::size_t(column * 4 + row)]; }
};

Mat4 operator*(const Mat4& a, const Mat4& b);
Vec4 operator*(const Mat4& a, const Vec4& v);

// The matrices glRotate, glScale, glTranslate, glOrtho and glFrustum
// multiply by (angle in degrees; the axis need not be unit).
Mat4 rotation(double degrees, double x, double y, double z);
Mat4 scaling(double x, double y, double z);
Mat4 translation(double x, double y, double z);
Mat4 ortho(double left, double right, double bottom, double top, double near, double far);

// The inverse; false where a is singular.
bool invert(const Mat4& a, Mat4& inverse);

// v's xyz times the transpose of the inverse of a's upper-left 3 by 3: how
// normals transform. Zero where that block is singular.
struct Mat3 {
    std::array<float, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major
};
Mat3 normal_matrix(const Mat4& modelview);
std::array<float, 3> operator*(const Mat3& a, const std::array<float, 3>& v);

}  // namespace gl11
