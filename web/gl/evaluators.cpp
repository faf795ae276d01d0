// GL 1.1's evaluators: Bernstein polynomials over the loaded control
// points, the grids of glMapGrid, and glEvalMesh's strips in GL's order.
#include <cmath>

#include "context.h"

namespace gl11 {

namespace {

enum MapIndex {
    colour_4,
    index,
    normal,
    texture_1,
    texture_2,
    texture_3,
    texture_4,
    vertex_3,
    vertex_4
};

// The Bernstein basis of degree order - 1 at t and its derivative.
void bernstein(int order, double t, double* basis, double* derivative)
{
    const int n = order - 1;
    if (n == 0) {
        basis[0] = 1;
        derivative[0] = 0;
        return;
    }
    // Degree n - 1 first, by the recurrence B(d, i) = (1 - t) B(d - 1, i) + t B(d - 1, i - 1).
    // Step d reads only the entries below d that the steps before it wrote.
    double lower[32];
    lower[0] = 1;
    for (int d = 1; d < n; ++d) {
        for (int i = d; i >= 0; --i)
            lower[i] = (i < d ? (1 - t) * lower[i] : 0) + (i > 0 ? t * lower[i - 1] : 0);
    }
    for (int i = 0; i <= n; ++i) {
        const double left = i > 0 ? lower[i - 1] : 0;
        const double right = i < n ? lower[i] : 0;
        basis[i] = (1 - t) * right + t * left;
        derivative[i] = n * (left - right);
    }
}

struct Evaluated {
    double value[4] = {};
    double du[4] = {};
    double dv[4] = {};
};

Evaluated evaluate1(const Map& map, double u)
{
    Evaluated e;
    double b[32], db[32];
    const double scale = 1 / (double(map.u[1]) - map.u[0]);
    bernstein(map.order[0], (u - map.u[0]) * scale, b, db);
    for (int i = 0; i < map.order[0]; ++i)
        for (int k = 0; k < map.dimension; ++k) {
            const double p = map.points[size_t(i * map.dimension + k)];
            e.value[k] += b[i] * p;
            e.du[k] += db[i] * scale * p;
        }
    return e;
}

Evaluated evaluate2(const Map& map, double u, double v)
{
    Evaluated e;
    double bu[32], dbu[32], bv[32], dbv[32];
    const double su = 1 / (double(map.u[1]) - map.u[0]);
    const double sv = 1 / (double(map.v[1]) - map.v[0]);
    bernstein(map.order[0], (u - map.u[0]) * su, bu, dbu);
    bernstein(map.order[1], (v - map.v[0]) * sv, bv, dbv);
    // Row by row: each row of control points gives a curve's point and its
    // u derivative at u, which v's basis then weighs.
    const int dimension = map.dimension;
    for (int j = 0; j < map.order[1]; ++j) {
        double row[4] = {};
        double row_du[4] = {};
        for (int i = 0; i < map.order[0]; ++i)
            for (int k = 0; k < dimension; ++k) {
                const double p = map.points[size_t((j * map.order[0] + i) * dimension + k)];
                row[k] += bu[i] * p;
                row_du[k] += dbu[i] * p;
            }
        for (int k = 0; k < dimension; ++k) {
            e.value[k] += bv[j] * row[k];
            e.du[k] += su * bv[j] * row_du[k];
            e.dv[k] += sv * dbv[j] * row[k];
        }
    }
    return e;
}

// The normal GL_AUTO_NORMAL gives: the cross product of the partial
// derivatives of the vertex map's point (of x/w for a 4-component map),
// made unit; false where one derivative vanishes or they are parallel (at
// a pole, or along an edge whose control points coincide), where the
// cross product says nothing of the surface.
bool auto_normal(const Evaluated& e, bool homogeneous, Vec3& normal)
{
    double pu[3], pv[3];
    for (int k = 0; k < 3; ++k) {
        if (homogeneous) {
            const double w = e.value[3];
            pu[k] = (e.du[k] * w - e.value[k] * e.du[3]) / (w * w);
            pv[k] = (e.dv[k] * w - e.value[k] * e.dv[3]) / (w * w);
        } else {
            pu[k] = e.du[k];
            pv[k] = e.dv[k];
        }
    }
    double n[3] = {pu[1] * pv[2] - pu[2] * pv[1], pu[2] * pv[0] - pu[0] * pv[2],
                   pu[0] * pv[1] - pu[1] * pv[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double scale = pu[0] * pu[0] + pu[1] * pu[1] + pu[2] * pu[2] + pv[0] * pv[0] +
                         pv[1] * pv[1] + pv[2] * pv[2];
    if (!(length > 1e-9 * scale))
        return false;
    normal = {float(n[0] / length), float(n[1] / length), float(n[2] / length)};
    return true;
}

// The auto normal at (u, v), or where the derivatives say nothing there,
// the surface's normal as it nears (u, v) from inside the domain: taken a
// ten-thousandth of the domain towards its middle, so that a pole or a
// collapsed edge is lit as the surface around it (a zero normal would
// leave it the ambient colour alone, a dark speck).
Vec3 auto_normal_at(const Map& map, const Evaluated& at, double u, double v)
{
    const bool homogeneous = map.dimension == 4;
    Vec3 normal{0, 0, 0};
    if (auto_normal(at, homogeneous, normal))
        return normal;
    auto inward = [](double x, const float range[2]) {
        const double middle = (double(range[0]) + range[1]) / 2;
        const double nudge = 1e-4 * std::fabs(double(range[1]) - range[0]);
        return x < middle ? x + nudge : x > middle ? x - nudge : x;
    };
    if (!auto_normal(evaluate2(map, inward(u, map.u), inward(v, map.v)), homogeneous, normal))
        return {0, 0, 0};
    return normal;
}

// Texture coordinates from a map of 1 to 4 values: s, t, r, q, the rest
// as glTexCoord fills them in.
Vec4 texture_from(const Evaluated& e, int dimension)
{
    Vec4 t{0, 0, 0, 1};
    for (int k = 0; k < dimension; ++k)
        t[size_t(k)] = float(e.value[k]);
    return t;
}

}  // namespace

// The evaluated colour, normal and texture coordinates are used for the
// vertex only; the current values stay as they were, as in Mesa.
void Context::eval_coord1(float u)
{
    const bool* on = s.eval.map1;
    const int vertex_map = on[vertex_4] ? vertex_4 : on[vertex_3] ? vertex_3 : -1;
    if (vertex_map < 0 || map1[size_t(vertex_map)].dimension == 0)
        return;
    const CurrentState saved = s.current;
    if (on[colour_4] && map1[colour_4].dimension) {
        const Evaluated c = evaluate1(map1[colour_4], u);
        colour({float(c.value[0]), float(c.value[1]), float(c.value[2]), float(c.value[3])});
    }
    if (on[normal] && map1[normal].dimension) {
        const Evaluated n = evaluate1(map1[normal], u);
        s.current.normal = {float(n.value[0]), float(n.value[1]), float(n.value[2])};
    }
    for (int t = texture_4; t >= texture_1; --t)
        if (on[t] && map1[size_t(t)].dimension) {
            s.current.texture = texture_from(evaluate1(map1[size_t(t)], u), t - texture_1 + 1);
            break;
        }
    const Evaluated p = evaluate1(map1[size_t(vertex_map)], u);
    vertex({float(p.value[0]), float(p.value[1]), float(p.value[2]),
            vertex_map == vertex_4 ? float(p.value[3]) : 1.0f});
    if (s.current.colour != saved.colour)
        colour(saved.colour);
    s.current = saved;
}

void Context::eval_coord2(float u, float v)
{
    eval2(u, v);
}

void Context::eval2(float u, float v)
{
    const bool* on = s.eval.map2;
    const int vertex_map = on[vertex_4] ? vertex_4 : on[vertex_3] ? vertex_3 : -1;
    if (vertex_map < 0 || map2[size_t(vertex_map)].dimension == 0)
        return;
    const CurrentState saved = s.current;
    const Evaluated p = evaluate2(map2[size_t(vertex_map)], u, v);
    if (on[colour_4] && map2[colour_4].dimension) {
        const Evaluated c = evaluate2(map2[colour_4], u, v);
        colour({float(c.value[0]), float(c.value[1]), float(c.value[2]), float(c.value[3])});
    }
    if (on[normal] && map2[normal].dimension) {
        const Evaluated n = evaluate2(map2[normal], u, v);
        s.current.normal = {float(n.value[0]), float(n.value[1]), float(n.value[2])};
    } else if (s.eval.auto_normal) {
        s.current.normal = auto_normal_at(map2[size_t(vertex_map)], p, u, v);
    }
    for (int t = texture_4; t >= texture_1; --t)
        if (on[t] && map2[size_t(t)].dimension) {
            s.current.texture = texture_from(evaluate2(map2[size_t(t)], u, v), t - texture_1 + 1);
            break;
        }
    vertex({float(p.value[0]), float(p.value[1]), float(p.value[2]),
            vertex_map == vertex_4 ? float(p.value[3]) : 1.0f});
    if (s.current.colour != saved.colour)
        colour(saved.colour);
    s.current = saved;
}

namespace {

float grid_point(int i, int n, const float range[2])
{
    return float(range[0] + double(i) * (double(range[1]) - range[0]) / n);
}

}  // namespace

void Context::eval_point1(int i)
{
    eval_coord1(grid_point(i, s.eval.grid1_n, s.eval.grid1_u));
}

void Context::eval_point2(int i, int j)
{
    eval2(grid_point(i, s.eval.grid2_n[0], s.eval.grid2_u),
          grid_point(j, s.eval.grid2_n[1], s.eval.grid2_v));
}

void Context::eval_mesh1(GLenum mode, int i1, int i2)
{
    if (mode != GL_POINT && mode != GL_LINE)
        return error(GL_INVALID_ENUM);
    if (!outside_begin_end())
        return;
    begin(mode == GL_POINT ? GL_POINTS : GL_LINE_STRIP);
    for (int i = i1; i <= i2; ++i)
        eval_point1(i);
    end();
}

void Context::eval_mesh2(GLenum mode, int i1, int i2, int j1, int j2)
{
    if (mode != GL_POINT && mode != GL_LINE && mode != GL_FILL)
        return error(GL_INVALID_ENUM);
    if (!outside_begin_end())
        return;
    switch (mode) {
    case GL_FILL:
        // One quad strip per row of the grid, from j1 up.
        for (int j = j1; j < j2; ++j) {
            begin(GL_QUAD_STRIP);
            for (int i = i1; i <= i2; ++i) {
                eval_point2(i, j);
                eval_point2(i, j + 1);
            }
            end();
        }
        break;
    case GL_LINE:
        for (int j = j1; j <= j2; ++j) {
            begin(GL_LINE_STRIP);
            for (int i = i1; i <= i2; ++i)
                eval_point2(i, j);
            end();
        }
        for (int i = i1; i <= i2; ++i) {
            begin(GL_LINE_STRIP);
            for (int j = j1; j <= j2; ++j)
                eval_point2(i, j);
            end();
        }
        break;
    default:
        begin(GL_POINTS);
        for (int j = j1; j <= j2; ++j)
            for (int i = i1; i <= i2; ++i)
                eval_point2(i, j);
        end();
        break;
    }
}

}  // namespace gl11
