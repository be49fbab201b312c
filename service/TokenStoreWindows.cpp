/*
 * Keeps the bearer token as a generic credential in the Windows Credential Manager. Saving,
 * loading and deleting must agree on the name from tokenTargetName and on the generic type, since
 * together they identify the entry.
 */
#include "service/TokenStore.h"

#ifdef _WIN32

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
#include <wincred.h>

#pragma comment(lib, "advapi32.lib")

namespace qx
{

bool saveToken (const juce::String& prefix, const juce::String& token)
{
    const auto target = tokenTargetName (prefix);
    const auto utf8 = token.toUTF8();

    CREDENTIALW credential {};
    credential.Type = CRED_TYPE_GENERIC;
    // The wide text lives inside target, so target has to outlive the CredWriteW call that reads
    // it.
    credential.TargetName = const_cast<LPWSTR> (target.toWideCharPointer());
    // The size leaves out the terminating zero, so loading has to go by the stored size.
    credential.CredentialBlobSize = (DWORD) token.getNumBytesAsUTF8();
    credential.CredentialBlob = reinterpret_cast<LPBYTE> (const_cast<char*> (utf8.getAddress()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;

    return CredWriteW (&credential, 0) != FALSE;
}

juce::String loadToken (const juce::String& prefix)
{
    const auto target = tokenTargetName (prefix);
    PCREDENTIALW credential = nullptr;

    if (CredReadW (target.toWideCharPointer(), CRED_TYPE_GENERIC, 0, &credential) == FALSE || credential == nullptr)
        return {};

    // Decoded before CredFree, which releases the blob along with the credential.
    const auto token = tokenFromStoredBytes (reinterpret_cast<const char*> (credential->CredentialBlob),
                                             (size_t) credential->CredentialBlobSize);
    CredFree (credential);
    return token;
}

void deleteToken (const juce::String& prefix)
{
    const auto target = tokenTargetName (prefix);
    CredDeleteW (target.toWideCharPointer(), CRED_TYPE_GENERIC, 0);
}

} // namespace qx

#endif
