// The contract test's own doings on the disk in memory: a fresh disk for
// each test, and what a test lays put straight on it.
#include "platform/contract_place.h"
#include "platform/platform_fake.h"

namespace contract {

// The disk in memory swaps names here, as the Linux disks do: the contract
// holds it to that too.
std::string EnterScratch(const std::string&) {
  fake::Reset();
  fake::disks[0].facts.exchanges = true;
  return "";
}

void LeaveScratch() { fake::Reset(); }

std::string DiskKind() { return "fake"; }

bool MakeLink(const std::string& target, const std::string& path) {
  fake::AddLink(path, target);
  return true;
}

bool MakeFifo(const std::string& path) {
  fake::AddFifo(path);
  return true;
}

bool MakeReadOnly(const std::string& path) {
  fake::SetReadOnly(path);
  return true;
}

// The disk in memory has no permissions: a folder that cannot be listed is
// one whose listing fails.
bool DenyListing(const std::string& path) {
  fake::FailCalls("list", path, zq::host::kWhyDenied);
  return true;
}

void AllowListing(const std::string&) { fake::ClearFaults(); }

bool WritesAnything() { return false; }

bool Interrupt() {
  fake::Interrupt();
  return true;
}

}  // namespace contract
