// Precompiled header of every test program: the test frameworks, the Qt headers tests
// use most and the JSON library. qtry_gtest.h comes first so its QTRY_* macros win.
#pragma once

#include "support/qtry_gtest.h"

#include "core/presentation/pch.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
