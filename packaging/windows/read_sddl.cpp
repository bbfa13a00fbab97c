// Reads back a security descriptor written in SDDL as Windows parses it, for
// the installer's check of the rights it gives a folder, which Wine does not
// apply:
//   read_sddl.exe "D:P(A;OICI;FA;;;SY)"
// prints whether the access list is protected from the folder above, then
// one line an entry: its kind, account, rights and inheritance.
//   protected
//   allow S-1-5-18 0x001f01ff folders,files
// An SDDL text that Windows would refuse ends it with 1 and a message.
#include <windows.h>
// The security descriptor's SDDL functions need windows.h first.
#include <sddl.h>

#include <cstdio>

namespace {

void PrintAce(const ACE_HEADER* header) {
  const char* kind = nullptr;
  const ACCESS_ALLOWED_ACE* ace =
      reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
  switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
      kind = "allow";
      break;
    case ACCESS_DENIED_ACE_TYPE:
      kind = "deny";
      break;
    default:
      std::printf("entry of type %u\n", header->AceType);
      return;
  }
  // Allowed and denied entries share their layout: the mask, then the SID.
  PSID sid = const_cast<DWORD*>(&ace->SidStart);
  LPWSTR sid_text = nullptr;
  if (!ConvertSidToStringSidW(sid, &sid_text)) {
    std::printf("%s (an account that has no text) 0x%08lx\n", kind,
                static_cast<unsigned long>(ace->Mask));
    return;
  }
  std::printf("%s %ls 0x%08lx", kind, sid_text,
              static_cast<unsigned long>(ace->Mask));
  LocalFree(sid_text);
  const char* separator = " ";
  if (header->AceFlags & CONTAINER_INHERIT_ACE) {
    std::printf("%sfolders", separator);
    separator = ",";
  }
  if (header->AceFlags & OBJECT_INHERIT_ACE) {
    std::printf("%sfiles", separator);
    separator = ",";
  }
  if (header->AceFlags & INHERIT_ONLY_ACE)
    std::printf("%sonly-inherited", separator);
  std::printf("\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_sddl.exe SDDL\n");
    return 2;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          argv[1], SDDL_REVISION_1, &descriptor, nullptr)) {
    std::fprintf(stderr,
                 "read_sddl.exe: not a security descriptor (error %lu)\n",
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  if (!GetSecurityDescriptorControl(descriptor, &control, &revision) ||
      !GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) ||
      !present || acl == nullptr) {
    std::fprintf(stderr, "read_sddl.exe: no access list\n");
    LocalFree(descriptor);
    return 1;
  }
  std::printf("%s\n", control & SE_DACL_PROTECTED ? "protected" : "inherited");
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (GetAce(acl, i, &ace)) PrintAce(static_cast<const ACE_HEADER*>(ace));
  }
  LocalFree(descriptor);
  return 0;
}
