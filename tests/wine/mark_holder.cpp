// Stands in for another user's program that made the page host's mark first:
// an event owned by another user's SID, which anyone may open. "old" names it
// as hosts named it before the name held the user's SID (what another user's
// host made in the same session); "mine" takes the name this user's host
// uses. Prints "ready" once the event stands and runs until it is killed.
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "wide_args.hpp"

namespace {
constexpr wchar_t kOtherUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

std::wstring thisUsersSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> data(size);
  wchar_t* text = nullptr;
  std::wstring sid;
  if (GetTokenInformation(token, TokenUser, data.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(data.data())->User.Sid, &text)) {
    sid = text;
    LocalFree(text);
  }
  CloseHandle(token);
  return sid;
}
}  // namespace

int main() {
  const std::vector<std::string> arguments = wide_arguments();
  if (arguments.size() != 2) return 2;
  std::wstring name = L"Local\\LumoPriceManager.PageHost";
  if (arguments[1] == "mine") name += L"." + thisUsersSid();
  PSID owner = nullptr;
  if (!ConvertStringSidToSidW(kOtherUser, &owner)) return 3;
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&descriptor, owner, FALSE) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE)) {
    return 4;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  if (!CreateEventW(&attributes, TRUE, FALSE, name.c_str())) return 5;
  std::printf("ready\n");
  std::fflush(stdout);
  Sleep(INFINITE);
}
