#include "platform/render/TextCache.h"

#include "Offscreen.h"

namespace kp::test {
namespace {

using TextCacheTest = Offscreen;

// Each cache starts and ends its own share of SDL_ttf: one going away leaves another working.
TEST_F(TextCacheTest, ACacheOutlivesAnotherThatEnded) {
  auto first = std::make_unique<TextCache>(renderer_);
  TextCache second(renderer_);
  ASSERT_NE(first->Get("Pot", 20), nullptr);
  first.reset();
  const TextCache::Text* text = second.Get("Pot", 20);
  ASSERT_NE(text, nullptr);
  EXPECT_GT(text->width, 10);
  EXPECT_GT(second.Measure("Pot 1.5K", 20).first, text->width);
}

TEST_F(TextCacheTest, AMissingFaceIsAnErrorNotACrash) {
  EXPECT_THROW(TextCache(renderer_, "/no/such/fonts"), std::runtime_error);
  EXPECT_NE(view_->Texts().Get("still drawn", 16), nullptr);
}

}  // namespace
}  // namespace kp::test
