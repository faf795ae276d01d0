/*
 * Supplies the matrix arithmetic of the transform stage: products, the elementary transforms,
 * inversion and the matrix that carries normals. Vectors are columns, so in a * b the transform b
 * acts first. Each builder starts from the identity that a default Mat4 holds and overwrites only
 * the entries that differ. The builders, invert and normal_matrix work in double and round to
 * float when storing the result, while the products stay in float.
 */
#include "matrix.h"

#include <cmath>

namespace gl11 {

Mat4 operator*(const Mat4& a, const Mat4& b)
{
    Mat4 product;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.at(row, k) * b.at(k, column);
            product.at(row, column) = sum;
        }
    return product;
}

// The fourth column is weighted by v[3], so a translation moves a point with w 1 and leaves a
// direction with w 0 as it is.
Vec4 operator*(const Mat4& a, const Vec4& v)
{
    Vec4 result{};
    for (int row = 0; row < 4; ++row)
        result[size_t(row)] =
            a.at(row, 0) * v[0] + a.at(row, 1) * v[1] + a.at(row, 2) * v[2] + a.at(row, 3) * v[3];
    return result;
}

Mat4 rotation(double degrees, double x, double y, double z)
{
    Mat4 r;
    const double length = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction to normalise; returning the identity avoids dividing by zero.
    if (length == 0)
        return r;
    x /= length;
    y /= length;
    z /= length;
    const double radians = degrees * 3.14159265358979323846 / 180;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double t = 1 - c;
    // The axis-angle formula, which holds only for the unit axis made above. For 90 degrees about
    // z, c is 0 and s and t are 1, so the first column is (0, 1, 0): x turns into y.
    const double rows[3][3] = {
        {x * x * t + c, x * y * t - z * s, x * z * t + y * s},
        {y * x * t + z * s, y * y * t + c, y * z * t - x * s},
        {x * z * t - y * s, y * z * t + x * s, z * z * t + c},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r.at(row, column) = float(rows[row][column]);
    return r;
}

Mat4 scaling(double x, double y, double z)
{
    Mat4 s;
    s.at(0, 0) = float(x);
    s.at(1, 1) = float(y);
    s.at(2, 2) = float(z);
    return s;
}

Mat4 translation(double x, double y, double z)
{
    Mat4 t;
    t.at(0, 3) = float(x);
    t.at(1, 3) = float(y);
    t.at(2, 3) = float(z);
    return t;
}

// Maps each range onto -1 to 1. With left 0 and right 640, x is scaled by 2/640 and shifted by -1,
// so 640 lands on 1. The z scale is negative because the eye looks down -z. The two ends of a
// range must differ, as their difference is a divisor.
Mat4 ortho(double left, double right, double bottom, double top, double near, double far)
{
    Mat4 o;
    o.at(0, 0) = float(2 / (right - left));
    o.at(1, 1) = float(2 / (top - bottom));
    o.at(2, 2) = float(-2 / (far - near));
    o.at(0, 3) = float(-(right + left) / (right - left));
    o.at(1, 3) = float(-(top + bottom) / (top - bottom));
    o.at(2, 3) = float(-(far + near) / (far - near));
    return o;
}

// Gauss-Jordan elimination with partial pivoting, in double precision.
bool invert(const Mat4& a, Mat4& inverse)
{
    // The left half starts as a and the right as the identity; the row steps that reduce the left
    // to the identity turn the right into the inverse.
    double work[4][8];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            work[row][column] = a.at(row, column);
            work[row][column + 4] = row == column ? 1 : 0;
        }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(work[row][column]) > std::fabs(work[pivot][column]))
                pivot = row;
        // Only an exact zero counts as singular, and inverse is then left untouched.
        if (work[pivot][column] == 0)
            return false;
        for (int k = 0; k < 8; ++k)
            std::swap(work[column][k], work[pivot][k]);
        const double scale = 1 / work[column][column];
        for (int k = 0; k < 8; ++k)
            work[column][k] *= scale;
        for (int row = 0; row < 4; ++row) {
            if (row == column)
                continue;
            // Copied first, because the loop below overwrites this very entry when k reaches
            // column.
            const double factor = work[row][column];
            for (int k = 0; k < 8; ++k)
                work[row][k] -= factor * work[column][k];
        }
    }
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            inverse.at(row, column) = float(work[row][column + 4]);
    return true;
}

Mat3 normal_matrix(const Mat4& modelview)
{
    // The inverse's transpose is the cofactor matrix over the determinant.
    auto e = [&](int row, int column) { return double(modelview.at(row, column)); };
    double cofactor[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // Cyclic indices build the cofactor's sign in. Row 0, column 1 gives e(1,2)*e(2,0) -
            // e(1,0)*e(2,2), already negated.
            const int r0 = (row + 1) % 3, r1 = (row + 2) % 3;
            const int c0 = (column + 1) % 3, c1 = (column + 2) % 3;
            cofactor[row][column] = e(r0, c0) * e(r1, c1) - e(r0, c1) * e(r1, c0);
        }
    const double determinant =
        e(0, 0) * cofactor[0][0] + e(0, 1) * cofactor[0][1] + e(0, 2) * cofactor[0][2];
    Mat3 n;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            n.m[size_t(row * 3 + column)] =
                determinant == 0 ? 0.0f : float(cofactor[row][column] / determinant);
    return n;
}

std::array<float, 3> operator*(const Mat3& a, const std::array<float, 3>& v)
{
    return {a.m[0] * v[0] + a.m[1] * v[1] + a.m[2] * v[2],
            a.m[3] * v[0] + a.m[4] * v[1] + a.m[5] * v[2],
            a.m[6] * v[0] + a.m[7] * v[1] + a.m[8] * v[2]};
}

}  // namespace gl11
