#pragma once

#include <QImage>

class QPainter;

// Inside the transition renderer: the table that says, for every effect number, how
// its frames are made. Three families cover the list:
//  - blends mix the two pictures pixel by pixel (cross fade, fades through black);
//  - fields give every pixel (or block of pixels) the progress at which it turns from
//    the old picture to the new one, so wipes, circles, sweeps, blinds, bars and shreds
//    are all one threshold picture compared with the progress;
//  - motions draw the pictures moved, scaled or clipped by a shape (slides, pushes,
//    expansions, rotating shapes).

namespace vevez::slideshow::detail {

enum class Family { None, Blend, Field, Motion };

enum class BlendMode { Cross, FadeOut, FadeIn, FadeOutIn };

// Where a field is evaluated: every pixel, square blocks (grid = blocks along the
// shorter side), or full-length strips (grid = strips across).
enum class Blocks { Pixel, Square, VerticalStrips, HorizontalStrips };

// What a field function sees for one pixel or block (at its centre).
struct FieldPoint
{
    float u = 0;      // 0 ... 1 from left to right
    float v = 0;      // 0 ... 1 from top to bottom
    float aspect = 1; // width / height, for round shapes
    float random = 0; // 0 ... 1, fixed for the block and the effect
    int index = 0;    // the strip's number (strips only)
};

// The progress (0 ... 1) at which the point shows the new picture.
using FieldFn = float (*)(const FieldPoint& point, int variant);

struct FieldSpec
{
    FieldFn fn = nullptr;
    int variant = 0;
    Blocks blocks = Blocks::Pixel;
    int grid = 0;
    float jitter = 0; // share of the random value in the threshold
    float soft = 0;   // width of a soft edge, in progress units (0: hard edge)
};

// Draws the whole frame at progress p into the painter, whose device has the size of
// the pictures. dx, dy: a direction or an anchor, as each motion reads them.
using MotionFn = void (*)(QPainter& painter, const QImage& from, const QImage& to, double p, int dx,
                          int dy);

struct MotionSpec
{
    MotionFn fn = nullptr;
    int dx = 0;
    int dy = 0;
};

struct EffectSpec
{
    Family family = Family::None;
    BlendMode blend = BlendMode::Cross;
    FieldSpec field;
    MotionSpec motion;
};

// The recipe of effect number 1 ... 163 (Family::None for any other number).
EffectSpec SpecOf(int effect);

// The field effects' table and the motion effects' table, filled in by their own files.
bool FieldSpecOf(int effect, FieldSpec* recipe);
bool MotionSpecOf(int effect, MotionSpec* recipe);

} // namespace vevez::slideshow::detail
