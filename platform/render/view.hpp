// What an axes shows and from where: limits and their automatic values, the
// data aspect ratio, the camera, the orthographic projection onto the plot
// box in pixels, and its inverse (the mouse position as CurrentPoint).
//
// Coordinates. Data are first "normalised": n = sign .* (p - centre) ./ aspect,
// centre the middle of the limits, sign -1 on a reversed axis. The camera
// works in normalised space: right, up and back (towards the viewer) are an
// orthonormal basis there. Pixels are device pixels, x to the right and y
// downwards from the top-left corner of the figure.
//
// The projection. When every camera property and the data aspect ratio are
// automatic (and the box is not square), the projected box is stretched to
// fill the plot rectangle, each screen direction on its own. Otherwise the
// scale is one for both directions: with an automatic view angle the
// projected box fits the rectangle; with a fixed one the angle alone sets
// the scale, so turning the view does not change the size.
#pragma once

#include "platform/render/scene.hpp"

namespace platform::render {

// Line widths, marker and font sizes are in points; the picture is laid out
// at 96 pixels per inch whatever the device.
inline constexpr double kPixelsPerPoint = 96.0 / 72.0;

// Finite extents of the visible children, per axis.
struct Extents {
    Eigen::Vector3d lo{0, 0, 0};
    Eigen::Vector3d hi{0, 0, 0};
    std::array<bool, 3> any{false, false, false};
};
Extents dataExtents(const Axes& axes);

// The colour limits in force: as set, or the range of every colour-mapped
// datum of the axes ([0 1] when there is none, v -/+ 1 for a single value).
std::array<double, 2> colorLimits(const Axes& axes);

// The view angles [azimuth elevation] of a view direction (from the target
// towards the camera): azimuth atan2(x, -y), elevation atan2(z, hypot(x, y)).
std::array<double, 2> viewFromDirection(const Eigen::Vector3d& d);

struct ResolvedAxes {
    Eigen::Vector3d lo, hi;   // limits in force
    Eigen::Vector3d aspect;   // data aspect ratio in force
    Eigen::Vector3d centre;   // middle of the limits
    Eigen::Vector3d sign;     // +1, or -1 on a reversed axis
    // The camera in data units, as "CameraPosition" and the others read.
    Eigen::Vector3d cameraPosition, cameraTarget, cameraUp;
    double cameraViewAngle = 0;
    double azimuth = 0, elevation = 0; // "View"
    // Normalised space.
    Eigen::Vector3d right, up, back;
    Eigen::Vector3d targetN;
    double distance = 0; // camera to target
    bool stretch = false;
    bool viewAngleAuto = true;

    Eigen::Vector3d toNormalised(const Eigen::Vector3d& p) const;
    Eigen::Vector3d toData(const Eigen::Vector3d& n) const;
    // Depth of a normalised point towards the viewer.
    double depth(const Eigen::Vector3d& n) const { return (n - targetN).dot(back); }
    // The eight corners of the box, normalised.
    std::array<Eigen::Vector3d, 8> corners() const;
    // The box seen straight along z, as a 2-D plot (x to the right, y up or
    // down).
    bool topView() const;
};

// Limits of one axis as the axes would read them: set, or automatic.
std::array<double, 2> axisLimits(const Axes& axes, int axis);

ResolvedAxes resolveAxes(const Axes& axes);

struct PixelRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool contains(double x, double y) const {
        return x >= left && x <= left + width && y >= top && y <= top + height;
    }
};

// The rectangle of a normalised [left bottom width height] position in a
// figure of the given size (pixels).
PixelRect positionRect(const std::array<double, 4>& position, double figureWidth, double figureHeight);

struct Projection {
    ResolvedAxes view;
    PixelRect rect; // the plot rectangle (the axes Position)
    double sx = 1, sy = 1; // pixels per normalised unit along right and up
    double ox = 0, oy = 0; // pixel of the target
    // (pixel x, pixel y, depth towards the viewer) of a data point.
    Eigen::Vector3d toPixel(const Eigen::Vector3d& data) const { return normToPixel(view.toNormalised(data)); }
    Eigen::Vector3d normToPixel(const Eigen::Vector3d& n) const {
        const Eigen::Vector3d r = n - view.targetN;
        return {ox + r.dot(view.right) * sx, oy - r.dot(view.up) * sy, r.dot(view.back)};
    }
    // The normalised point at a pixel and a depth.
    Eigen::Vector3d pixelToNorm(double px, double py, double depth) const;
};

Projection makeProjection(const Axes& axes, double figureWidth, double figureHeight);

// "CurrentPoint" of the axes for a pointer at pixel (px, py): the front and
// the back point of the line of sight through it, where it meets the planes
// through the nearest and the farthest corner of the box, in data units.
Eigen::Matrix<double, 2, 3> currentPoint(const Projection& projection, double px, double py);

} // namespace platform::render
