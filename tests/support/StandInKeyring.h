#pragma once

#include "platform/SecretStore.h"

namespace qlm::test {

// A keyring as far as the program can tell: what it keeps outlives the
// program, unless it refuses everything.
class StandInKeyring : public SecretStore {
public:
    explicit StandInKeyring(bool refuses) : m_refuses(refuses) {}
    bool available() override { return !m_refuses; }
    std::optional<QString> read(const QString &kind, const QString &key) override
    {
        return m_refuses ? std::nullopt : m_kept.read(kind, key);
    }
    bool write(const QString &kind, const QString &key, const QString &secret) override
    {
        return !m_refuses && m_kept.write(kind, key, secret);
    }
    bool remove(const QString &kind, const QString &key) override { return !m_refuses && m_kept.remove(kind, key); }

private:
    MemorySecretStore m_kept;
    bool m_refuses;
};

} // namespace qlm::test
