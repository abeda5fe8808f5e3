// The registry store: persistent hives of the emulated machine.
//
// Each predefined root key except HKEY_DYN_DATA is one REGEDIT4 text file under
// <machine root>/registry/ (HKEY_LOCAL_MACHINE.reg, ...). HKEY_DYN_DATA lives in the
// process's memory only and starts empty.
//
// Invariants:
//  - Key and value names compare case-insensitively (Windows-1252 folding) and keep
//    the case they were created with.
//  - Every change is one read-modify-write under an exclusive flock on
//    <root>/registry/.lock, ending in an atomic replace (temporary file, fsync, rename,
//    fsync of the folder). A crash at any point leaves either the old or the new file;
//    a second process writing at the same time is serialised by the lock, so neither
//    loses the other's values.
//  - Readers need no lock: a hive file is only ever replaced whole.
//  - A hive file that exists but does not parse is reported (ERROR_BADDB, a diagnostic
//    line on stderr, RegistryLastErrorText) and is never replaced or re-seeded.
//  - Missing hive files are seeded under the lock on first use (idempotent: a file that
//    appeared meanwhile is left alone), together with the shell folders' directories.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "platform/win/registry/RegistryText.h"
#include "platform/win/registry/RegistryTree.h"

namespace RegistryStore {

// Host path of a hive's file (empty for HKEY_DYN_DATA).
std::string HiveFile(RegHive hive);

// Reads a hive: calls fn with the current tree (seeding a missing hive first).
// Returns fn's result, or the store's error (ERROR_BADDB for a damaged file).
template <typename F>
DWORD Read(RegHive hive, F&& fn);

// One locked read-modify-write. fn(root, changed) edits the tree and sets changed when
// it did; returning anything but ERROR_SUCCESS discards the edit. A change is written
// with an atomic replace; a hive whose file is read-only fails with ERROR_ACCESS_DENIED,
// one that cannot be written (disk full) with ERROR_DISK_FULL or the mapped errno, and
// the file on disk is then unchanged.
template <typename F>
DWORD Modify(RegHive hive, F&& fn);

// Whether a change could be attempted (the hive file is not read-only).
bool HiveWritable(RegHive hive, DWORD& error);

// Applies a whole REGEDIT4 text: every hive it touches gets one locked read-modify-write.
// A parse error changes nothing. error receives the parse or store failure.
DWORD Import(std::string_view text, RegParseError& error);

// Detail of the last failure on this thread ("<file>: line 3: ...").
std::string LastErrorText();

// Non-template cores of Read and Modify.
using ReadFn = DWORD (*)(void* ctx, const RegKeyNode& root);
using ModifyFn = DWORD (*)(void* ctx, RegKeyNode& root, bool& changed);
DWORD ReadRaw(RegHive hive, ReadFn fn, void* ctx);
DWORD ModifyRaw(RegHive hive, ModifyFn fn, void* ctx);

template <typename F>
DWORD Read(RegHive hive, F&& fn)
{
    return ReadRaw(
        hive,
        [](void* ctx, const RegKeyNode& root) -> DWORD {
            return (*static_cast<std::remove_reference_t<F>*>(ctx))(root);
        },
        const_cast<void*>(static_cast<const void*>(&fn)));
}

template <typename F>
DWORD Modify(RegHive hive, F&& fn)
{
    return ModifyRaw(
        hive,
        [](void* ctx, RegKeyNode& root, bool& changed) -> DWORD {
            return (*static_cast<std::remove_reference_t<F>*>(ctx))(root, changed);
        },
        const_cast<void*>(static_cast<const void*>(&fn)));
}

}  // namespace RegistryStore
