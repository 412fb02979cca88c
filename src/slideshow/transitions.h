#pragma once

#include <QImage>

// The transition effects as pure functions: the frame shown at a progress between the
// picture that was on screen (from) and the one that replaces it (to). Progress 0 gives
// the from picture, progress 1 the to picture. Effects are looked up by their number
// (see effects.h); 0 and numbers outside the list give the to picture at once.
//
// Frames are 32-bit RGB of the from picture's size; a to picture of another size or
// format is converted first (callers that play a transition convert once, before the
// first frame). Patterns that look random are the same every time for a given effect and
// size, so a frame depends on its inputs only. Safe to call from several threads.

namespace vevez::slideshow {

// The frame as a new picture.
QImage RenderTransition(int effect, const QImage& from, const QImage& to, double progress);

// The frame written into *frame, which is reused when it already has the right size and
// format (players call this for every frame and keep one buffer).
void RenderTransitionInto(QImage* frame, int effect, const QImage& from, const QImage& to,
                          double progress);

// Does ahead of time, on any thread, the part of an effect's first frame that depends
// only on the effect and the size, so that the first frame costs no more than the rest.
void WarmTransition(int effect, const QSize& size);

// The two pictures in the form the renderer works on: 32-bit RGB of the given size. A
// picture of another size is scaled to fit and centred on black.
QImage PrepareTransitionPicture(const QImage& picture, const QSize& size);

} // namespace vevez::slideshow
