// A small real database under a standing clock, and the context a handler is given.
#pragma once

#include "../../../core/services/ai/advisor_books.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/assistant/services/ai_handler_context.h"
#include "support/test_support.h"

#include <memory>

namespace tarvello::test {

class AnswerTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 15), QTime(12, 0)));
        platform::setClock(clock);
    }

    // The context of a question of `intent` in `language` over `timeframe`, asked by owner-a.
    AiHandlerContext context(AiIntent intent, AiLanguage language = AiLanguage::english,
        AiTimeframe timeframe = AiTimeframe::today, std::optional<QString> customer = {}) const
    {
        AiHandlerContext context;
        context.parsed.intent = intent;
        context.parsed.language = language;
        context.parsed.timeframe = timeframe;
        context.parsed.customerName = std::move(customer);
        context.database = books.database();
        context.ownerId = QStringLiteral("owner-a");
        context.question = QStringLiteral("question");
        return context;
    }

    // Today's stored date text at `time` ("10:00:00").
    static QString today(const char *time = "10:00:00")
    {
        return QStringLiteral("2026-03-15T") + QString::fromUtf8(time) + QStringLiteral(".000");
    }

    std::shared_ptr<ManualClock> clock;
    AdvisorBooks books;
};

} // namespace tarvello::test
