#pragma once
// The accounts of the server's social sign-in and what it has handed out for them, kept in a
// SQLite file of its own so that they outlive a restart: each account's id and display name,
// and the grants: access tokens and remembered browsers, each with its expiry. A grant's secret
// is never stored, only its SHA-256, so the file gives nobody a way in. Safe to call from any
// thread. The file is opened at the first call that needs it, so a server start pays nothing for
// it until someone signs in.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace kp::server {

struct SocialAccount {
  std::string id;    // 16 decimal digits
  std::string name;  // as the player typed it
};

class SocialAccounts {
 public:
  enum class Grant { AccessToken, Browser };

  // Every call throws std::runtime_error when the file cannot be opened or made.
  explicit SocialAccounts(std::filesystem::path file);
  ~SocialAccounts();
  SocialAccounts(const SocialAccounts&) = delete;
  SocialAccounts& operator=(const SocialAccounts&) = delete;

  // A new account with a fresh random id.
  SocialAccount Create(std::string_view name);
  std::optional<SocialAccount> Find(std::string_view id);

  void Give(Grant kind, std::string_view secret, std::string_view id, double expiresAt);
  // The account a secret was given for, while it lasts (`now` on the same clock as expiresAt).
  std::optional<std::string> Holder(Grant kind, std::string_view secret, double now);
  void Revoke(Grant kind, std::string_view secret);
  // Drops the grants that ended before `now`.
  void ForgetExpired(double now);

 private:
  // The open database; with the lock held.
  sqlite3* Db();
  void Execute(const char* sql);

  std::filesystem::path file_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace kp::server
