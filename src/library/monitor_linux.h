// The monitor's parts on Linux that tests reach: where the kernel's device events come from,
// and how the interval between snapshots follows their cost.
#pragma once

#include <cstdint>

// Opens the kernel's uevent socket for block devices' arrivals and departures: a descriptor,
// or a negative errno when it cannot be had (then the monitor goes on with the mount table
// alone). Tests replace it with UseDeviceEventSource; nullptr selects the kernel's again.
using DeviceEventSource = int (*)();
void UseDeviceEventSource(DeviceEventSource source);

// The least time between two snapshots, and how many times a snapshot's cost the monitor
// waits before it takes the next: a burst of changes costs the watcher at most a share of
// 1 / kIntervalPerCost of a core for its snapshots, whatever the table's size.
constexpr std::int64_t kMinimumIntervalNs = 50'000'000;  // 50 ms
constexpr std::int64_t kIntervalPerCost = 20;

// A table the kernel does not flag when it changes (a regular file standing in for it) is
// read again this often.
constexpr std::int64_t kUnflaggedTableIntervalNs = 100'000'000;  // 100 ms

// The time to wait after a snapshot that cost cost_ns of the thread's processor time.
constexpr std::int64_t IntervalAfter(std::int64_t cost_ns) {
  return cost_ns * kIntervalPerCost > kMinimumIntervalNs ? cost_ns * kIntervalPerCost
                                                         : kMinimumIntervalNs;
}
