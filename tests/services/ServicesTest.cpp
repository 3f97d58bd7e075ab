/*
 * Checks the platform services from two sides: the desktop implementations and the fakes that
 * stand in for them in tests. The address rules run as a table first, and then again through the
 * fake browser and web view, which have to refuse the same kinds of address. The device id tests
 * share a fixture that gives each of them its own temporary folder. The last two tests pin down
 * how features a desktop lacks report themselves, and how often a push permission change is
 * announced.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/DesktopServices.h"
#include "platform/services/FakeServices.h"

namespace kp {
namespace {

// Web is the narrower of the two answers: a mailto address with a recipient is openable but not
// web, and no row is web without being openable.
struct AddressCase {
  const char* address;
  bool openable;  // by the browser (http, https, mailto)
  bool web;       // by the web view (http, https)
};

class AddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, OnlyWebAndMailAddressesLeaveTheGame) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(IsOpenableAddress(c.address), c.openable) << c.address;
  EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    testing::Values(AddressCase{"https://example.org/terms.html", true, true},
                    AddressCase{"http://example.org", true, true},
                    AddressCase{"HTTPS://Example.org/a?b=c", true, true},
                    AddressCase{"mailto:support@example.org?subject=Game%20ID", true, false},
                    AddressCase{"mailto:", false, false},
                    AddressCase{"https://", false, false},
                    AddressCase{"https:///etc/passwd", false, false},
                    AddressCase{"file:///etc/passwd", false, false},
                    AddressCase{"javascript:alert(1)", false, false},
                    AddressCase{"intent://scan/#Intent;end", false, false},
                    AddressCase{"/usr/bin/xterm", false, false},
                    AddressCase{"--help", false, false},
                    AddressCase{"https://example.org/a b", false, false},
                    AddressCase{"https://example.org/\nfile:///x", false, false},
                    AddressCase{"", false, false}));

TEST(FakeBrowserTest, RefusedAddressesAreNeverHandedOn) {
  auto fakes = MakeFakeServices();
  EXPECT_TRUE(fakes->services.browser->Open("https://example.org"));
  EXPECT_FALSE(fakes->services.browser->Open("file:///etc/passwd"));
  EXPECT_EQ(fakes->browser->opened, std::vector<std::string>{"https://example.org"});
  // Refused addresses go into a list of their own, so a test can tell a refusal from a call that
  // was not made.
  EXPECT_EQ(fakes->browser->refused, std::vector<std::string>{"file:///etc/passwd"});
}

TEST(FakeWebViewTest, LoadsOnlyWebAddresses) {
  auto fakes = MakeFakeServices();
  auto view = fakes->services.createWebView();
  EXPECT_FALSE(view->Load("mailto:someone@example.org"));
  EXPECT_TRUE(view->Load("https://live.example.org/stream"));
  // The fakes also list the view made through the factory, which is how a test gets at what it
  // loaded.
  ASSERT_EQ(fakes->webViews.size(), 1u);
  EXPECT_EQ(fakes->webViews[0]->loaded, std::vector<std::string>{"https://live.example.org/stream"});
}

class DeviceIdTest : public testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the path, so the tests of this fixture do not find each
    // other's id file. Removing the folder first clears what an aborted run left behind.
    folder = std::filesystem::path(testing::TempDir()) /
             ("device-id-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(DeviceIdTest, MadeOnceAndKeptAcrossRuns) {
  const std::string first = LoadOrMakeDeviceId(folder);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(LoadOrMakeDeviceId(folder), first);
  // Services built on the same folder have to report the id already stored there, not make
  // another.
  auto services = MakeDesktopServices({folder, false});
  EXPECT_EQ(services.device->UniqueId(), first);
}

TEST_F(DeviceIdTest, ADamagedFileIsReplacedByAFreshId) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the id
  // is loaded.
  std::ofstream(folder / "device-id") << "../../not an id\n";
  const std::string id = LoadOrMakeDeviceId(folder);
  EXPECT_EQ(id.size(), 32u);
  // The second load shows that the replacement was written back; an id kept in memory alone would
  // differ here.
  EXPECT_EQ(LoadOrMakeDeviceId(folder), id);
}

TEST_F(DeviceIdTest, AnUnwritableFolderIsAClearError) {
  // An id that cannot be stored would be a different one at the next run, so the failure is
  // thrown.
  EXPECT_THROW(LoadOrMakeDeviceId(folder / "missing" / "deeper"), std::runtime_error);
}

TEST(DesktopServicesTest, WhatADesktopLacksAnswersAsUnavailable) {
  const auto folder = std::filesystem::path(testing::TempDir()) / "desktop-services";
  std::filesystem::create_directories(folder);
  auto services = MakeDesktopServices({folder, false});

  bool completed = false;
  // The completion callback has to run for the caller to go on, but completing is not the same as
  // being initialised.
  services.socialLogin->Init([&] { completed = true; }, {});
  EXPECT_TRUE(completed);
  EXPECT_FALSE(services.socialLogin->IsInitialized());

  struct Listener : PurchaseListener {
    void OnInitialized() override { ok = true; }
    void OnInitializeFailed(std::string r) override { reason = r; }
    PurchaseProcessing ProcessPurchase(const Product&) override { return PurchaseProcessing::Complete; }
    void OnPurchaseFailed(const Product&, std::string) override {}
    // Starting from false and an empty reason lets the checks below tell a failure callback from
    // no callback at all.
    bool ok = false;
    std::string reason;
  } listener;
  services.purchases->Initialize({"pack_1"}, &listener);
  EXPECT_FALSE(listener.ok);
  EXPECT_FALSE(listener.reason.empty());

  auto view = services.createWebView();
  EXPECT_FALSE(view->Load("file:///etc/passwd"));
  std::filesystem::remove_all(folder);
}

TEST(FakePushTest, AnsweringThePromptReportsThePermissionChangeOnce) {
  auto fakes = MakeFakeServices();
  std::vector<std::pair<PushPermission, PushPermission>> changes;
  bool answered = false;
  fakes->services.push->OnPermissionChanged(
      [&](PushPermission from, PushPermission to) { changes.emplace_back(from, to); });
  fakes->services.push->PromptForPermission([&](bool accepted) { answered = accepted; });
  fakes->push->AnswerPrompt(true);
  // The repeated answer must add nothing: the list keeps its single entry, from NotDetermined to
  // Allowed.
  fakes->push->AnswerPrompt(true);
  EXPECT_TRUE(answered);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, PushPermission::NotDetermined);
  EXPECT_EQ(changes[0].second, PushPermission::Allowed);
}

}  // namespace
}  // namespace kp
