// The stream writer's parts (LzhWriter.h tells what they do together):
//
//   LzhWindow.h        its input, every byte by absolute position
//   LzhMatchFinder.h   copies of the bytes at a position: hash chains, binary trees
//   LzhParser.h        which items code the input: greedy, lazy or shortest path, and
//                      the end of the stream
//   LzhBitWriter.h     the items' codes, bits packed into bytes
//
// This header holds what they share: the items they speak of and what each level asks
// of them.
#pragma once

#include <cstdint>

#include "codec/LzhTables.h"

namespace lzh_writer {

constexpr int kMinMatch = kLzhMinMatch;
constexpr int kMaxMatch = kLzhMaxMatch;
constexpr int kHistory = kLzhRingSize;  // farthest copy source: d = 4095

struct TItem {
    uint16_t Length;  // 1 = literal, 3..60 = match
    uint16_t Dist;    // match: d (0..4095)
};

enum class TParse { Greedy, Lazy, Optimal };

// What a level does (LzhWriter.h).
struct TPlan {
    TParse parse;
    // Greedy and lazy: chain positions compared per search. Optimal: tree nodes
    // visited per search (past 64 the matches found hardly change).
    int depth;
    // A match this long is taken at once, without looking for a better parse.
    int nice;
    // Greedy and lazy: the positions inside a longer match than this go into the
    // chains only at its end (the copies they offer mostly repeat what the match's
    // own source offers).
    int insertAll = kMaxMatch;
};

// Levels 1 .. 9 (kLzhMinLevel .. kLzhMaxLevel).
constexpr TPlan kPlans[10] = {
    {},  // levels count from 1
    {TParse::Greedy, 4, 16, 8},
    {TParse::Greedy, 8, 16},
    {TParse::Lazy, 8, 32},
    {TParse::Lazy, 16, 32},
    {TParse::Lazy, 32, kMaxMatch},
    {TParse::Lazy, 64, kMaxMatch},
    {TParse::Lazy, 256, kMaxMatch},
    {TParse::Optimal, 8, 24},
    {TParse::Optimal, 64, kMaxMatch},
};

// The match finder runs one block ahead of the parser, on a second thread: while the
// parser prices and codes block i, the finder inserts the positions of block i + 1
// into the tree and records their matches. Both only read the window; it slides and
// refills between blocks, when neither runs.
constexpr int kBlock = 1 << 15;

}  // namespace lzh_writer
