#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace qlm {

// Where passwords live, so they never land in the program's own files.
// A secret is filed under a kind ("account", "document", "database") and a
// key within that kind, e.g. the preset's name. All calls are synchronous
// and made on the main thread.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Whether the store answers at all.
    virtual bool available() = 0;
    // Whether what it keeps is still there after the program ends; a
    // password that only lives in memory must not leave its file.
    virtual bool persistent() const { return true; }
    // nullopt when nothing is stored under the key or the store is away.
    virtual std::optional<QString> read(const QString &kind, const QString &key) = 0;
    // Replaces whatever was stored under the key.
    virtual bool write(const QString &kind, const QString &key, const QString &secret) = 0;
    // True when nothing is left under the key, also when nothing was there;
    // false only when the store failed.
    virtual bool remove(const QString &kind, const QString &key) = 0;
};

// Keeps secrets for this run only; what the program falls back to when the
// desktop has no keyring.
class MemorySecretStore : public SecretStore {
public:
    bool available() override { return true; }
    bool persistent() const override { return false; }
    std::optional<QString> read(const QString &kind, const QString &key) override;
    bool write(const QString &kind, const QString &key, const QString &secret) override;
    bool remove(const QString &kind, const QString &key) override;

private:
    std::map<std::pair<QString, QString>, QString> m_secrets;
};

// The desktop's keyring, spoken to over the session bus. Items carry the
// attributes application "quilmar-mailer", kind and key.
class SecretServiceStore : public SecretStore {
public:
    // Asked afresh on every call: the bus and keyring answer within a
    // fraction of a second or are taken as absent, so a desktop without a
    // keyring never makes the program wait.
    bool available() override;
    std::optional<QString> read(const QString &kind, const QString &key) override;
    bool write(const QString &kind, const QString &key, const QString &secret) override;
    bool remove(const QString &kind, const QString &key) override;
};

// The keyring when one answers, else a store in memory.
std::unique_ptr<SecretStore> makeDefaultSecretStore();

} // namespace qlm
