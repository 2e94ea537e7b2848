/*
 * Declares the implementation of AccountAccess that works on the real account classes. Every
 * method is const and takes the account as an argument, so one object can serve any number of
 * accounts.
 */
#pragma once

#include "Settings/AccountAccess.h"

// The account sections' way to the POP3 and IMAP accounts of the program.
class ProtocolAccountAccess final : public AccountAccess
{
public:
    // The caller owns the new account; null when the type is not a known one.
    std::unique_ptr<BasePropertyServer> create(Type type, qint32 uniqueId) const override;
    // No value when the account is of neither protocol.
    std::optional<Type> typeOf(const BasePropertyServer &server) const override;

    bool isApop(const BasePropertyServer &server) const override;
    void setApop(BasePropertyServer &server, bool apop) const override;
    ImapOptions imapOptions(const BasePropertyServer &server) const override;
    void setImapOptions(BasePropertyServer &server, const ImapOptions &options) const override;
    Login login(const BasePropertyServer &server) const override;
    void setLogin(BasePropertyServer &server, const Login &login) const override;
    qint32 port(const BasePropertyServer &server) const override;
    void setPort(BasePropertyServer &server, qint32 port) const override;
    Security security(const BasePropertyServer &server) const override;
    void setSecurity(BasePropertyServer &server, const Security &security) const override;
};
