// Precompiled header of every benchmark: the layers' common Qt, standard and JSON headers
// and Google Benchmark.
#pragma once

#include "core/pch.h"

#include <benchmark/benchmark.h>
