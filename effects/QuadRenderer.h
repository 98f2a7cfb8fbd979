#pragma once
// Draws textured rectangles placed in 3-D space, seen through a pin-hole camera in front of the
// frame: the plane z = 0 maps one to one onto the frame, z grows away from the viewer, y points
// down. Each frame pixel casts one ray; where several rectangles are hit the nearest wins.
#include <cstdint>
#include <vector>

#include "effects/IEffect.h"
#include "effects/Picture.h"

namespace effects {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Turns a point or vector by angle (radians) about an axis through `pivot`, parallel to y
// (bVertical) or to x. A positive angle moves +x (or +y) away from the viewer.
Vec3 Turn(Vec3 point, Vec3 pivot, double angle, bool bVertical);
Vec3 TurnVector(Vec3 v, double angle, bool bVertical);

// A rectangle of a picture: the picture's texels [dTexX, dTexX + dTexW) x [dTexY, dTexY + dTexH)
// spread over origin + s * u + t * v for s, t in 0..1.
struct Quad {
    Vec3 origin;
    Vec3 u;
    Vec3 v;
    const CPicture* pPicture = nullptr;
    double dTexX = 0, dTexY = 0, dTexW = 0, dTexH = 0;
    uint32_t nShade = 256;   // colour factor / 256, to light the face
    bool bCullBack = true;   // draw only when seen from the front (u to the right, v down)
};

// A flat quad covering the whole texture rectangle at z = 0, like the picture lying on the frame.
Quad FlatQuad(const CPicture& pic, double x, double y, double w, double h);

class CQuadRenderer {
public:
    CQuadRenderer(int nWidth, int nHeight, double dCameraDistance);

    // Moves the camera sideways so that it looks straight at frame point (x, y); by default it
    // looks at the frame's centre.
    void SetViewCentre(double x, double y);

    // Draws the quads over what the frame holds (source over destination). Pixels no quad hits
    // keep their value. Rows are drawn by the shared row workers (RowWorkers.h).
    void Draw(const std::vector<Quad>& quads, const FrameTarget& out) const;

    // Draw, but only the frame's rows [nRow0, nRow1), all on the calling thread: for callers that
    // split the rows themselves.
    void DrawBand(const std::vector<Quad>& quads, const FrameTarget& out, int nRow0, int nRow1) const;

private:
    struct Prepared;
    // A quad's pixels on one row, [x0, x1).
    struct CRowSpan {
        size_t index = 0;  // of the prepared quad
        int x0 = 0, x1 = 0;
    };
    bool Prepare(const Quad& quad, Prepared& prep) const;
    // The frame pixels of row y whose rays hit the quad: [x0, x1), widened by one pixel each side
    // so that edges blend. False when none.
    bool RowSpan(const Prepared& prep, double dy, int& x0, int& x1) const;
    // Prepares the quads that reach rows [nRow0, nRow1); [ry0, ry1) are the rows they reach
    // there. False when none does.
    bool PrepareAll(const std::vector<Quad>& quads, int nRow0, int nRow1, std::vector<Prepared>& prepared,
                    int& ry0, int& ry1) const;
    void DrawRows(const std::vector<Prepared>& prepared, int y0, int y1, const FrameTarget& out) const;
    // Every quad's pixels on row y.
    void DrawRowOfAll(const std::vector<Prepared>& prepared, int y, std::vector<CRowSpan>& spans,
                      std::vector<uint32_t>& under, std::vector<float>& depth, const FrameTarget& out) const;
    // The pixels of spans[self] on row y, with depth where the other spans of the row reach.
    void DrawRow(const Prepared& prep, int y, const CRowSpan* spans, size_t count, size_t self, uint32_t* row,
                 const uint32_t* under, float* depth) const;

    int m_nWidth;
    int m_nHeight;
    double m_dDistance;
    double m_dCx;
    double m_dCy;
};

}  // namespace effects
