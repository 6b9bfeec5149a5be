#include "ssh/authenticate.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>

#include "ssh/dial_tcp.h"
#include "ssh/library.h"
#include "ssh/wait_for_server.h"

namespace ssh {
namespace {

using KeyHandle = std::unique_ptr<ssh_key_struct, decltype(LibsshFunctions::ssh_key_free)>;

// Every server asks for the password again after a wrong one; answering the
// same text again would only lock the account sooner.
constexpr int kMaxInteractiveRounds = 8;

std::vector<std::string> MethodNames(int methods) {
  std::vector<std::string> names;
  if (methods & SSH_AUTH_METHOD_PUBLICKEY) names.emplace_back("publickey");
  if (methods & SSH_AUTH_METHOD_INTERACTIVE) names.emplace_back("keyboard-interactive");
  if (methods & SSH_AUTH_METHOD_PASSWORD) names.emplace_back("password");
  if (methods & SSH_AUTH_METHOD_HOSTBASED) names.emplace_back("hostbased");
  if (methods & SSH_AUTH_METHOD_GSSAPI_MIC) names.emplace_back("gssapi-with-mic");
  return names;
}

bool IsFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// What the passphrase callback needs to ask for one key file, and whether it
// found nobody to ask.
struct PassphraseRequest {
  Prompter* prompter;
  const std::string* file;
  bool nobodyToAsk = false;
};

int AskPassphrase(const char*, char* buffer, size_t length, int, int, void* userdata) {
  auto* request = static_cast<PassphraseRequest*>(userdata);
  if (request->prompter == nullptr) {
    request->nobodyToAsk = true;
    return -1;
  }
  std::optional<std::string> answer =
      request->prompter->AskSecret("Enter passphrase for key '" + *request->file + "': ");
  if (!answer || answer->size() >= length) return -1;
  const std::string& text = *answer;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}

// Where a public key comes from: the agent (no file) or an identity file.
struct KeySource {
  std::optional<std::string> file;
};

enum class Method { kPublicKey, kPassword, kKeyboardInteractive };

// One login attempt in progress: what was tried and accepted, and the
// password once it is known.
//
// The server may take a method as one step of several (RFC 4252 partial
// success, sshd's AuthenticationMethods "password,publickey"); the login then
// goes on with the methods it still lists, until it succeeds or nothing we
// hold is left to try.
class Login {
 public:
  Login(ssh_session session, const std::string& login, const std::string& user,
        const std::string& host, const Credentials& credentials, Prompter* prompter)
      : session_(session),
        login_(login),
        user_(user),
        host_(host),
        credentials_(credentials),
        prompter_(prompter),
        keys_(KeySources(credentials)) {}

  AuthOutcome Run() {
    int rc = OnlyPasswordToTry() ? FirstRequestWithPassword() : Probe();
    int offered = 0;
    // Only an answer (refused, or taken as one step of several) lets the
    // login go on: SSH_AUTH_AGAIN means that none came within the time limit.
    while (rc == SSH_AUTH_DENIED || rc == SSH_AUTH_PARTIAL) {
      offered = Libssh().ssh_userauth_list(session_, nullptr);
      std::optional<Method> next = NextMethod(offered);
      if (!next) break;
      rc = Attempt(*next);
    }
    if (rc == SSH_AUTH_SUCCESS) return Done();
    if (rc == SSH_AUTH_ERROR || rc == SSH_AUTH_AGAIN) return Interrupted(rc);
    AuthOutcome outcome;
    outcome.failure = RefusedLogin(
        login_,
        LoginAttempts{tried_, accepted_, MethodNames(offered),
                      PasswordOrigin{source_, passwordTried_, passwordAccepted_}, lockedKeys_});
    outcome.typedPassword = typed_;
    return outcome;
  }

 private:
  // The agent's keys first, then each identity file present.
  static std::deque<KeySource> KeySources(const Credentials& credentials) {
    std::deque<KeySource> sources;
    const char* agent = std::getenv("SSH_AUTH_SOCK");
    if (credentials.useAgent && agent != nullptr && *agent != '\0') sources.push_back({});
    for (const std::string& file : credentials.identityFiles) {
      if (IsFile(file)) sources.push_back({file});
    }
    return sources;
  }

  // True when nothing but a password that needs nobody to type it is left
  // to offer: the "none" probe would only tell what the password request
  // tells as well.
  bool OnlyPasswordToTry() const {
    return keys_.empty() && (!credentials_.passwordSource.empty() || prompter_ == nullptr);
  }

  // Asks the server which methods it takes, without offering anything.
  int Probe() {
    tried_.emplace_back("none");
    return Awaited([&] { return Libssh().ssh_userauth_none(session_, nullptr); });
  }

  // The password as the very first request saves the probe's round trip on
  // a server that takes it; one that refuses it lists its methods all the
  // same. Refused by a server that does not take passwords this way at all,
  // the request served only as the probe, and counts as one.
  int FirstRequestWithPassword() {
    int rc = Attempt(Method::kPassword);
    if (rc == SSH_AUTH_DENIED &&
        !(Libssh().ssh_userauth_list(session_, nullptr) & SSH_AUTH_METHOD_PASSWORD)) {
      tried_.assign({"none"});
      passwordTried_ = false;
    }
    return rc;
  }

  // Keys before any password. "password" rather than "keyboard-interactive",
  // whose questions may be other than the password (a one-time code): the
  // latter is answered only on servers that do not offer the former. Each is
  // tried once, publickey until every key was offered.
  std::optional<Method> NextMethod(int offered) const {
    if ((offered & SSH_AUTH_METHOD_PUBLICKEY) && !keys_.empty()) return Method::kPublicKey;
    if (offered & SSH_AUTH_METHOD_PASSWORD) {
      if (passwordMethodUsed_) return std::nullopt;
      return Method::kPassword;
    }
    if ((offered & SSH_AUTH_METHOD_INTERACTIVE) && !interactiveMethodUsed_) {
      return Method::kKeyboardInteractive;
    }
    return std::nullopt;
  }

  int Attempt(Method method) {
    const char* name = method == Method::kPublicKey  ? "publickey"
                       : method == Method::kPassword ? "password"
                                                     : "keyboard-interactive";
    // Named once for attempts in a row (more keys after a key's partial
    // success), again after another method.
    if (tried_.empty() || tried_.back() != name) tried_.emplace_back(name);
    int rc = method == Method::kPublicKey  ? TryKeys()
             : method == Method::kPassword ? TryPassword()
                                           : TryKeyboardInteractive();
    if (rc == SSH_AUTH_PARTIAL) {
      accepted_.emplace_back(name);
      if (method != Method::kPublicKey) passwordAccepted_ = passwordTried_;
    }
    return rc;
  }

  AuthOutcome Done() {
    AuthOutcome outcome;
    outcome.typedPassword = typed_;
    return outcome;
  }

  // The server ended the connection, sent no answer in time
  // (SSH_AUTH_AGAIN), or libssh failed otherwise.
  AuthOutcome Interrupted(int rc) {
    std::optional<std::chrono::seconds> ranOut;
    if (rc == SSH_AUTH_AGAIN) ranOut = kConnectTimeout;
    AuthOutcome outcome;
    outcome.failure = InterruptedLogin(login_, tried_, Libssh().ssh_get_error(session_), ranOut);
    outcome.typedPassword = typed_;
    return outcome;
  }

  // Offers the keys not yet offered until the server takes one, wholly or as
  // one step of several.
  int TryKeys() {
    int rc = SSH_AUTH_DENIED;
    while (rc == SSH_AUTH_DENIED && !keys_.empty()) {
      KeySource key = std::move(keys_.front());
      keys_.pop_front();
      rc = key.file ? TryKeyFile(*key.file) : TryAgent();
    }
    return rc;
  }

  int TryAgent() {
    int rc = Awaited([&] { return Libssh().ssh_userauth_agent(session_, nullptr); });
    // An agent that cannot be reached is no reason to give up the login.
    if (rc == SSH_AUTH_ERROR && Libssh().ssh_is_connected(session_)) rc = SSH_AUTH_DENIED;
    return rc;
  }

  // Offers the public half first, so that a passphrase is asked only for a
  // key the server would take.
  int TryKeyFile(const std::string& file) {
    ssh_key raw = nullptr;
    if (Libssh().ssh_pki_import_pubkey_file((file + ".pub").c_str(), &raw) == SSH_OK) {
      KeyHandle publicKey(raw, Libssh().ssh_key_free);
      int rc = Awaited(
          [&] { return Libssh().ssh_userauth_try_publickey(session_, nullptr, publicKey.get()); });
      if (rc != SSH_AUTH_SUCCESS) return rc;
    }
    PassphraseRequest request{prompter_, &file};
    raw = nullptr;
    if (Libssh().ssh_pki_import_privkey_file(file.c_str(), nullptr, AskPassphrase, &request,
                                             &raw) != SSH_OK) {
      if (request.nobodyToAsk) lockedKeys_.push_back(file);
      return SSH_AUTH_DENIED;  // unreadable, or encrypted with nobody to ask
    }
    KeyHandle privateKey(raw, Libssh().ssh_key_free);
    return Awaited(
        [&] { return Libssh().ssh_userauth_publickey(session_, nullptr, privateKey.get()); });
  }

  int TryPassword() {
    passwordMethodUsed_ = true;
    passwordTried_ = true;
    const std::string& password = Password();
    return Awaited(
        [&] { return Libssh().ssh_userauth_password(session_, nullptr, password.c_str()); });
  }

  // Answers every hidden question with the password, once; questions shown
  // in clear (rare) get an empty answer.
  int TryKeyboardInteractive() {
    interactiveMethodUsed_ = true;
    bool answered = false;
    int rc = Awaited([&] { return Libssh().ssh_userauth_kbdint(session_, nullptr, nullptr); });
    for (int round = 0; rc == SSH_AUTH_INFO && round < kMaxInteractiveRounds; ++round) {
      int count = Libssh().ssh_userauth_kbdint_getnprompts(session_);
      for (int i = 0; i < count; ++i) {
        char echo = 0;
        Libssh().ssh_userauth_kbdint_getprompt(session_, static_cast<unsigned>(i), &echo);
        std::string answer;
        if (!echo) {
          if (answered) return SSH_AUTH_DENIED;  // asked again: the password was wrong
          answer = Password();
          passwordTried_ = true;
        }
        if (Libssh().ssh_userauth_kbdint_setanswer(session_, static_cast<unsigned>(i),
                                                   answer.c_str()) < 0) {
          return SSH_AUTH_ERROR;
        }
      }
      answered = answered || passwordTried_;
      rc = Awaited([&] { return Libssh().ssh_userauth_kbdint(session_, nullptr, nullptr); });
    }
    return rc == SSH_AUTH_INFO ? SSH_AUTH_DENIED : rc;
  }

  // Sends one login request and waits for its answer (ssh/wait_for_server).
  int Awaited(const std::function<int()>& request) {
    return AwaitServer(session_, {SSH_AUTH_AGAIN, SSH_AUTH_ERROR}, request);
  }

  // The configured password, or the one a person types when none was given.
  const std::string& Password() {
    if (!password_) {
      password_ = credentials_.password;
      source_ = credentials_.passwordSource;
      if (source_.empty() && prompter_ != nullptr) {
        std::optional<std::string> typed =
            prompter_->AskSecret(user_ + "@" + host_ + "'s password: ");
        if (typed) {
          password_ = *typed;
          typed_ = *typed;
          source_ = "the prompt";
        }
      }
    }
    return *password_;
  }

  ssh_session session_;
  const std::string& login_;
  const std::string& user_;
  const std::string& host_;
  const Credentials& credentials_;
  Prompter* prompter_;
  std::deque<KeySource> keys_;  // not yet offered
  std::vector<std::string> tried_;
  std::vector<std::string> accepted_;
  std::vector<std::string> lockedKeys_;
  bool passwordMethodUsed_ = false;
  bool interactiveMethodUsed_ = false;
  std::optional<std::string> password_;
  std::string source_ = credentials_.passwordSource;
  std::optional<std::string> typed_;
  bool passwordTried_ = false;
  bool passwordAccepted_ = false;
};

}  // namespace

AuthOutcome Authenticate(ssh_session session, const std::string& login, const std::string& user,
                         const std::string& host, const Credentials& credentials,
                         Prompter* prompter) {
  return Login(session, login, user, host, credentials, prompter).Run();
}

}  // namespace ssh
