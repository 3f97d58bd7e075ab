#pragma once
// A fingerprint of everything a frame would draw: each shown element's place, size and turn,
// and the settings of its image, text, group and controls, plus the pressed button and the
// focused field. Equal fingerprints draw equal frames, so the window draws only when the
// fingerprint moves: a table where nothing changes costs no drawing at all, and a tween, a
// timer ring or a counting label changes it in the very frame it moves.
//
// Walking the tree costs a small part of drawing it (no textures, no pixels).

#include <cstdint>
#include <vector>

namespace kp {

class InputRouter;
class ViewElement;

std::uint64_t FrameSignature(const std::vector<ViewElement*>& roots, const InputRouter* input);

// Whether a focused field's caret is drawn now: it blinks twice a second, so a frame with a
// focused field changes with it.
bool CaretShown();

}  // namespace kp
