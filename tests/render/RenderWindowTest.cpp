// The window on SDL's dummy video driver: events in, pictures out, no display needed.
#include "platform/render/RenderWindow.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/core/Engine.h"
#include "platform/render/CanvasGeometry.h"
#include "platform/render/InputRouter.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/SceneManager.h"

namespace kp {
namespace {

// Each test gets a scene with a felt in the middle, a button at the lower left that counts its
// clicks in packs_, and a text field at the lower right. The positions are canvas points, so tests
// can click them through Mouse.
class RenderWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its video driver when video starts, so this has to be set before the window is
    // made. The 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    scenes_ = std::make_unique<SceneManager>(engine_);
    scenes_->Register("Table", [this](Scene& scene) {
      ViewElement& felt = scene.Root().CreateChild("felt");
      felt.SetSize({400.f, 200.f});
      felt.AddComponent<Image>().color = Color::FromBytes(20, 95, 60);
      ViewElement& pack = scene.Root().CreateChild("pack");
      pack.SetLocalPosition({-400.f, -300.f, 0.f});
      pack.SetSize({140.f, 56.f});
      pack.AddComponent<Image>().sprite = "ui:button";
      pack.AddComponent<Button>().onClick.AddListener([this] { ++packs_; });
      ViewElement& field = scene.Root().CreateChild("field");
      field.SetLocalPosition({400.f, -300.f, 0.f});
      field.SetSize({200.f, 40.f});
      field.AddComponent<InputField>();
    });
    scenes_->LoadImmediately("Table");
    RenderWindowOptions options;
    options.software = true;
    options.hidden = true;
    window_ = std::make_unique<RenderWindow>(engine_, *scenes_, options);
  }
  // The window was built on *scenes_, so it goes first.
  void TearDown() override {
    window_.reset();
    scenes_.reset();
  }

  // Hands the event straight to the window, past SDL's queue, so the effect can be checked without
  // a PumpEvents.
  void Send(SDL_Event event) { window_->HandleEvent(event); }
  void Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    Send(e);
  }
  // Takes the point from canvas to window pixels and on to logical units, the way a real click
  // travels. The button's (-400, -300) ends near logical (240, 660), whatever the window's size.
  void Mouse(Uint32 type, Vec2 canvas) {
    const Vec2 at = window_->CanvasToWindow(canvas);
    // Mouse events reach the window in logical units, as SDL scales them.
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    // Marks the click as a real mouse; SDL_TOUCH_MOUSEID here would make it the copy of a touch.
    e.button.which = 0;
    const Vec2 logical = CanvasToScreenOf(at);
    e.button.x = static_cast<int>(logical.x);
    e.button.y = static_cast<int>(logical.y);
    Send(e);
  }
  // The input is a window pixel, not a canvas point. SDL takes off the bars and the scale, and the
  // result is in logical units from the top left.
  Vec2 CanvasToScreenOf(Vec2 windowPixel) const {
    float x = 0.f;
    float y = 0.f;
    SDL_RenderWindowToLogical(window_->SdlRenderer(), static_cast<int>(windowPixel.x),
                              static_cast<int>(windowPixel.y), &x, &y);
    return {x, y};
  }
  void Key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    Send(e);
  }

  Engine engine_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<RenderWindow> window_;
  int packs_ = 0;
};

TEST_F(RenderWindowTest, WindowEventsBecomeTheEnginesPauseBackKeyAndQuit) {
  EXPECT_TRUE(window_->IsSoftware());
  std::vector<bool> pauses;
  engine_.onApplicationPause.AddListener([&](bool paused) { pauses.push_back(paused); });
  Window(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_TRUE(engine_.ApplicationPaused());
  Window(SDL_WINDOWEVENT_RESTORED);
  EXPECT_FALSE(engine_.ApplicationPaused());
  // A second restore finds the engine already running, so the listener is not called again and the
  // list keeps two entries.
  Window(SDL_WINDOWEVENT_RESTORED);
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));

  int backs = 0;
  scenes_->ActiveScene()->SetBackAction([&] { ++backs; });
  // BackKeyDown holds for one frame and PumpEvents begins the next, so the flag is seen false
  // before the key, true after it and false again after the next pump.
  window_->PumpEvents();
  EXPECT_FALSE(window_->BackKeyDown());
  Key(SDLK_ESCAPE);
  EXPECT_TRUE(window_->BackKeyDown());
  EXPECT_EQ(backs, 1);
  window_->PumpEvents();
  EXPECT_FALSE(window_->BackKeyDown()) << "only in the frame it went down";

  EXPECT_FALSE(window_->QuitRequested());
  // A quit has to show both on the window and on the engine.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Send(quit);
  EXPECT_TRUE(window_->QuitRequested());
  EXPECT_TRUE(engine_.QuitRequested());
}

TEST_F(RenderWindowTest, AClickAtAButtonsWindowSpotPressesIt) {
  // There and back may lose a fraction to whole pixels, hence the tolerance of one unit.
  const Vec2 spot = window_->CanvasToWindow({-400.f, -300.f});
  const Vec2 back = window_->WindowToCanvas(spot);
  EXPECT_NEAR(back.x, -400.f, 1.f);
  EXPECT_NEAR(back.y, -300.f, 1.f);
  Mouse(SDL_MOUSEBUTTONDOWN, {-400.f, -300.f});
  Mouse(SDL_MOUSEBUTTONUP, {-400.f, -300.f});
  EXPECT_EQ(packs_, 1);
  // The canvas centre lies on the felt, which has an Image but no Button, so the count stays at 1.
  Mouse(SDL_MOUSEBUTTONDOWN, {0.f, 0.f});
  Mouse(SDL_MOUSEBUTTONUP, {0.f, 0.f});
  EXPECT_EQ(packs_, 1) << "the felt is no button";
}

TEST_F(RenderWindowTest, ATouchPressesOnceThoughSdlAlsoSendsItAsAMouseClick) {
  const Vec2 pack = CanvasToScreen({-400.f, -300.f});
  for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
    SDL_Event finger{};
    finger.type = type;
    // SDL gives finger positions as fractions of the window from 0 to 1: the button's (240, 660)
    // becomes 0.1875 and about 0.917.
    finger.tfinger.x = pack.x / 1280.f;
    finger.tfinger.y = pack.y / 720.f;
    Send(finger);
    SDL_Event copy{};
    // SDL follows a touch with a mouse event of the same kind, marked by SDL_TOUCH_MOUSEID. Were
    // the window to act on both, packs_ would reach 2.
    copy.type = type == SDL_FINGERDOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    copy.button.button = SDL_BUTTON_LEFT;
    copy.button.which = SDL_TOUCH_MOUSEID;
    copy.button.x = static_cast<int>(pack.x);
    copy.button.y = static_cast<int>(pack.y);
    Send(copy);
  }
  EXPECT_EQ(packs_, 1);
}

TEST_F(RenderWindowTest, AWindowOfAnotherShapeLetterboxesTheCanvas) {
  struct Case {
    int width, height;
    Vec2 canvas;
    Vec2 window;
  };
  // The canvas is scaled by the smaller of the two side ratios and centred. At 1920 x 720 the
  // scale is min(1.5, 1) = 1, which leaves (1920 - 1280) / 2 = 320 pixels on each side. At 1280 x
  // 1000 the bars are (1000 - 720) / 2 = 140 high, and at 640 x 360 the scale is 0.5 with no bars.
  const Case cases[] = {
      {1280, 720, {-640.f, 360.f}, {0.f, 0.f}},
      {1920, 720, {-640.f, 360.f}, {320.f, 0.f}},   // bars left and right
      {1920, 720, {640.f, -360.f}, {1600.f, 720.f}},
      {1280, 1000, {-640.f, 360.f}, {0.f, 140.f}},  // bars above and below
      {640, 360, {0.f, 0.f}, {320.f, 180.f}},       // smaller, same shape
  };
  for (const Case& c : cases) {
    SDL_SetWindowSize(window_->Window(), c.width, c.height);
    // The new size reaches the window as an event, so it is pumped before the frame is drawn and
    // the points are mapped.
    window_->PumpEvents();
    window_->Draw();
    const Vec2 at = window_->CanvasToWindow(c.canvas);
    EXPECT_NEAR(at.x, c.window.x, 1.f) << c.width << "x" << c.height;
    EXPECT_NEAR(at.y, c.window.y, 1.f) << c.width << "x" << c.height;
    const Vec2 back = window_->WindowToCanvas(c.window);
    // In the 640 x 360 window one pixel spans two canvas units, so the way back is allowed an
    // error of 2 instead of 1.
    EXPECT_NEAR(back.x, c.canvas.x, 2.f) << c.width << "x" << c.height;
    EXPECT_NEAR(back.y, c.canvas.y, 2.f) << c.width << "x" << c.height;
    // A screenshot is the canvas without the bars, at the size it is shown.
    const auto path = std::filesystem::path(KP_BINARY_DIR) / "render-window-letterbox.png";
    ASSERT_TRUE(window_->SaveScreenshot(path));
    SDL_Surface* shot = IMG_Load(path.c_str());
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    // The same smaller ratio gives the picture's size: 1280 x 1000 still yields 1280 x 720, and
    // 640 x 360 yields itself.
    const float scale = std::min(c.width / 1280.f, c.height / 720.f);
    EXPECT_NEAR(shot->w, 1280 * scale, 1) << c.width << "x" << c.height;
    EXPECT_NEAR(shot->h, 720 * scale, 1) << c.width << "x" << c.height;
    SDL_FreeSurface(shot);
  }
}

TEST_F(RenderWindowTest, AFocusedFieldTakesTextAndEscapeOnlyDropsTheFocus) {
  Mouse(SDL_MOUSEBUTTONDOWN, {400.f, -300.f});
  Mouse(SDL_MOUSEBUTTONUP, {400.f, -300.f});
  // SDL's text input is looked at only after a pump, here and after the Escape below, so the
  // window may switch it at the start of a frame.
  window_->PumpEvents();
  EXPECT_TRUE(SDL_IsTextInputActive());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "Hi!", sizeof(text.text.text));
  Send(text);
  EXPECT_EQ(window_->Input().Focused()->Text(), "Hi!");
  int backs = 0;
  scenes_->ActiveScene()->SetBackAction([&] { ++backs; });
  Key(SDLK_ESCAPE);
  // With a field focused, Escape is used up by dropping the focus and does not reach the scene's
  // back action.
  EXPECT_EQ(backs, 0);
  window_->PumpEvents();
  EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(RenderWindowTest, ScreenshotsAreTheDrawnCanvasAsPng) {
  window_->Frame();
  const auto path = std::filesystem::path(KP_BINARY_DIR) / "render-window-test.png";
  // Without this a picture left by an earlier run could pass for a new one.
  std::filesystem::remove(path);
  ASSERT_TRUE(window_->SaveScreenshot(path));
  SDL_Surface* shot = IMG_Load(path.c_str());
  ASSERT_NE(shot, nullptr) << IMG_GetError();
  // The loaded PNG may come in another pixel layout; after the conversion bytes 0 to 2 are r, g
  // and b.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(shot);
  EXPECT_EQ(rgba->w, 1280);
  EXPECT_EQ(rgba->h, 720);
  // Pixel (640, 360) is the canvas centre, well inside the 400 x 200 felt, so it has the felt's
  // exact colour.
  const auto* centre = static_cast<const Uint8*>(rgba->pixels) + 360 * rgba->pitch + 640 * 4;
  EXPECT_EQ(centre[0], 20);
  EXPECT_EQ(centre[1], 95);
  EXPECT_EQ(centre[2], 60);
  // Pixel (5, 5) is far from all three elements. Green is enough to tell, as the felt would give
  // 95.
  const auto* corner = static_cast<const Uint8*>(rgba->pixels) + 5 * rgba->pitch + 5 * 4;
  EXPECT_EQ(corner[1], 0) << "nothing drawn there";
  SDL_FreeSurface(rgba);
  // A file that can't be written is reported by false, not by an exception.
  EXPECT_FALSE(window_->SaveScreenshot("/no/such/folder/shot.png"));
}

// The window draws a frame only when it would differ from the one on the screen, or when the
// screen lost it; an idle table costs no drawing.
TEST_F(RenderWindowTest, FramesAreDrawnOnlyWhenWhatTheyShowChanges) {
  ViewElement& felt = *scenes_->ActiveScene()->Root().Find("felt");
  ViewElement& mark = scenes_->ActiveScene()->Root().CreateChild("mark");
  // At scale 0 the mark covers no pixels, so a change to its Image must not cost a draw.
  mark.SetLocalScale(0.f);
  mark.AddComponent<Image>();
  struct Case {
    const char* what;
    std::function<void()> change;
    bool draws;
  };
  // The cases run in order on one scene and each keeps what the earlier ones changed. The still
  // cases after a change check that it was drawn once and not again in the next frame. Exposed and
  // resized must draw although the scene is the same, as the screen may have lost its picture.
  const std::vector<Case> cases = {
      {"nothing changed", [] {}, false},
      {"a colour tween step", [&] { felt.GetComponent<Image>()->color.g += 0.01f; }, true},
      {"a move", [&] { felt.SetLocalPosition({1.f, 0.f, 0.f}); }, true},
      {"a new text", [&] { felt.GetOrAddComponent<Label>().text = "12,100"; }, true},
      {"an element shown", [&] { felt.CreateChild("chip"); }, true},
      {"the same again", [] {}, false},
      {"a button held down", [&] { Mouse(SDL_MOUSEBUTTONDOWN, {-400.f, -300.f}); }, true},
      {"the window exposed", [&] { Window(SDL_WINDOWEVENT_EXPOSED); }, true},
      {"the window resized", [&] { Window(SDL_WINDOWEVENT_SIZE_CHANGED); }, true},
      {"a pulse on a mark kept at scale 0", [&] { mark.GetComponent<Image>()->color.a -= 0.1f; }, false},
      {"idle after all that", [] {}, false},
  };
  // The first frame is drawn before counting starts; otherwise "nothing changed" would count it.
  window_->Frame();
  for (const Case& c : cases) {
    const std::size_t before = window_->Draws();
    c.change();
    window_->Frame();
    // Draws is a running total, so only the difference over this one Frame is compared.
    EXPECT_EQ(window_->Draws() - before, c.draws ? 1u : 0u) << c.what;
  }
}

TEST_F(RenderWindowTest, EscapeIsTheScenesBackKeyAndLettersPressTheirButtons) {
  Scene& scene = *scenes_->ActiveScene();
  int backs = 0;
  scene.SetBackAction([&] { ++backs; });
  // The shortcut matches the key's name: P clicks the button once, and Q, which no button claims,
  // leaves the count at 1.
  scene.Root().Find("pack")->GetComponent<Button>()->shortcut = "p";
  Key(SDLK_ESCAPE);
  EXPECT_EQ(backs, 1);
  Key(SDLK_p);
  EXPECT_EQ(packs_, 1);
  Key(SDLK_q);
  EXPECT_EQ(packs_, 1);
  // The equals key goes by "+", the sign it shares on common layouts, so it can be pressed without
  // Shift. The keypad's minus has the same name as the plain one, and a key without a sign gives
  // an empty name.
  EXPECT_EQ(KeyName(SDLK_EQUALS), "+");
  EXPECT_EQ(KeyName(SDLK_KP_MINUS), "-");
  EXPECT_EQ(KeyName(SDLK_F1), "");
}

// Stands outside the fixture, as the minimum size needs no scene, and so sets the dummy driver
// itself.
TEST(RenderWindowSizeTest, AResizableWindowShrinksNoFurtherThanTheSmallestReadableSize) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Engine engine;
  SceneManager scenes(engine);
  RenderWindowOptions options;
  options.software = true;
  options.hidden = true;
  RenderWindow window(engine, scenes, options);
  int w = 0;
  int h = 0;
  SDL_GetWindowMinimumSize(window.Window(), &w, &h);
  EXPECT_EQ(w, RenderWindowOptions::kMinimumWidth);
  EXPECT_EQ(h, RenderWindowOptions::kMinimumHeight);
}

}  // namespace
}  // namespace kp
