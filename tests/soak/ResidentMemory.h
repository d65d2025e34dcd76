#pragma once
// The resident memory of this process in KiB, after freed heap memory is
// handed back; -1 where the system does not say. The one place that asks
// the operating system.
long ResidentKiB();
