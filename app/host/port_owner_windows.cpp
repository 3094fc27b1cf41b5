// Windows: the running host keeps a named event in the user's session for
// as long as it lives. It makes the event only after it has bound the port
// for itself alone, so an event made by this user means the port is held by
// this user's host. The event's name holds the user's SID, so another user's
// host in the same session keeps a mark of its own; and since another user
// could still make an event of that name first, only an event owned by this
// user counts.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "host_config.hpp"
#include "launch.hpp"
#include "port_owner.hpp"
#include "winargs/powershell.hpp"

namespace lumo {
namespace {
constexpr wchar_t kHostMarkPrefix[] = L"Local\\LumoPriceManager.PageHost.";

std::vector<unsigned char> tokenInformation(TOKEN_INFORMATION_CLASS kind) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, kind, nullptr, 0, &size);
  std::vector<unsigned char> data(size);
  if (size == 0 || !GetTokenInformation(token, kind, data.data(), size, &size)) data.clear();
  CloseHandle(token);
  return data;
}

bool isThisUser(PSID sid) {
  const auto user = tokenInformation(TokenUser);
  return !user.empty() && EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
}

// The mark's name for this user: the prefix and the user's SID as text.
std::wstring hostMarkName() {
  const auto user = tokenInformation(TokenUser);
  if (user.empty()) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &text)) return {};
  std::wstring name = std::wstring(kHostMarkPrefix) + text;
  LocalFree(text);
  return name;
}

bool ownedByThisUser(HANDLE object) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(
          object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &descriptor) !=
      ERROR_SUCCESS) {
    return false;
  }
  const bool mine = owner && isThisUser(owner);
  LocalFree(descriptor);
  return mine;
}

}  // namespace

bool holderIsOwnHostNow(unsigned short) {
  const std::wstring name = hostMarkName();
  if (name.empty()) return false;
  HANDLE mark = OpenEventW(READ_CONTROL | SYNCHRONIZE, FALSE, name.c_str());
  if (!mark) return false;
  const bool mine = ownedByThisUser(mark);
  CloseHandle(mark);
  return mine;
}

void markRunningHost() {
  // Owner and only grantee: this user, said outright (an object made with
  // the defaults may carry no owner at all, as under Wine).
  const auto user = tokenInformation(TokenUser);
  if (user.empty()) return;
  const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
  std::vector<unsigned char> acl(aclSize);
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeAcl(reinterpret_cast<ACL*>(acl.data()), aclSize, ACL_REVISION) ||
      !AddAccessAllowedAce(reinterpret_cast<ACL*>(acl.data()), ACL_REVISION, EVENT_ALL_ACCESS, sid) ||
      !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&descriptor, sid, FALSE) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<ACL*>(acl.data()), FALSE)) {
    return;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  const std::wstring name = hostMarkName();
  if (name.empty()) return;
  // Never closed: the mark goes when the process goes. One that stood
  // already and is another user's is not taken for ours: later starts see
  // its owner and call the port's holder a stranger.
  HANDLE mark = CreateEventW(&attributes, TRUE, FALSE, name.c_str());
  if (mark && GetLastError() == ERROR_ALREADY_EXISTS && !ownedByThisUser(mark)) CloseHandle(mark);
}

void reportPortTaken() {
  // The host has no window of its own; a message box of its own would also
  // keep it from ending until the user answers. PowerShell shows the box
  // instead, as the installer does.
  const std::string command = winargs::message_box_command({kPortTakenMessage, kPortTakenTitle});
  startDetached(std::string(winargs::powershell_program), winargs::powershell_arguments(command));
}
}  // namespace lumo
