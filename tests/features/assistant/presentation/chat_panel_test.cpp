// The chat panel as a shopkeeper uses it: the greeting, the header and chips, the buttons
// of the cards, a bill uploaded and read (or not), and its lines saved to the stock.
#include "chat_panel_fixture.h"

#include "core/presentation/widgets/floating_message.h"
#include "support/widget_checks.h"

#include <QtCore/QUrlQuery>
#include <QtWidgets/QDialog>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollArea>

#include <zlib.h>

namespace tarvello::test {
namespace {

// Drives the panel by keys, clicks and direct calls, then reads the outcome from the fixture:
// questions from the executor, links from the launcher, callbacks from the log and results from
// the history. All tests but the first begin with open(), so card 0 is the greeting and the list
// of asked questions starts empty. Uploads run with both AI endpoints failing, so their cards show
// what local reading makes of a file, or the notice when it finds nothing.
AiAction actionOf(AiActionType type, const QString &target)
{
    // The message stays unset, which is what makes a WhatsApp action fall back to the panel's
    // reminder text.
    AiAction action;
    action.label = QStringLiteral("Go");
    action.icon = QStringLiteral("arrow_forward");
    action.type = type;
    action.target = target;
    return action;
}

QString text(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    // A missing label gives a marker instead of an empty text, so a comparison fails with a
    // readable value and there is no null pointer to follow.
    return label ? label->text() : QStringLiteral("<none>");
}

// A one-page PDF whose page content is `content`, stored as it is or deflated.
QByteArray pdfWith(const QByteArray &content, bool compressed)
{
    QByteArray stream = content;
    QByteArray filter;
    if (compressed) {
        // compressBound gives the largest size the packed data can need. compress then writes the
        // real size back into `size`, and the buffer is cut to it; without the cut, padding zeros
        // would end up in the stream and in its length.
        uLongf size = compressBound(uLong(content.size()));
        QByteArray packed(qsizetype(size), '\0');
        compress(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(content.constData()),
            uLong(content.size()));
        packed.truncate(qsizetype(size));
        stream = packed;
        filter = " /Filter /FlateDecode";
    }
    // Four objects are enough: catalog, page list, page and content. There is no cross-reference
    // table, so the file suits a reader that scans for objects, not one that follows offsets.
    QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                     "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >> endobj\n";
    // The length is that of the stream as stored, so for a packed page it is the deflated size.
    pdf += "4 0 obj << /Length " + QByteArray::number(stream.size()) + filter + " >>\nstream\n" + stream
        + "\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    return pdf;
}

// ---- The frame ---------------------------------------------------------------------------

TEST_F(ChatPanelTest, SpinnerThenTheGreetingWithoutABubble)
{
    // Built by hand because open() answers the greeting, and this test has to see the panel before
    // the answer. Of the hooks only `ask` is given.
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    panel = new ExecutionAiPanel({ .ask = executor.ask() }, window.get());
    layout->addWidget(panel);
    window->show();
    auto *area = panel->findChild<QStackedWidget *>(QStringLiteral("historyArea"));
    // Page 0 is the spinner and page 1 the cards. This is read before the event loop runs, so it
    // is the state the panel starts in.
    EXPECT_EQ(area->currentIndex(), 0);
    // The question may come through the event loop, so the test waits for it and does not expect
    // it straight after show().
    QTRY_COMPARE(executor.asked.size(), 1u);
    EXPECT_EQ(executor.asked[0].question, QStringLiteral("hi"));
    // The greeting sets no busy line.
    EXPECT_FALSE(panel->isBusy());
    executor.answer(0);
    QTRY_COMPARE(panel->history().count(), 1);
    EXPECT_EQ(area->currentIndex(), 1);
    QWidget *card = newestCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("questionBubble")), nullptr);
    EXPECT_EQ(text(card, "cardTiming"), QStringLiteral("⚡ 6ms"));
}

TEST_F(ChatPanelTest, ACapitalHiHasABubbleAndClearHistoryAsksHiAgain)
{
    open();
    // The greeting's query is a lower-case "hi" and its card has no bubble. A typed "Hi" has to
    // keep its bubble, so a comparison that ignored case would fail here.
    QTest::keyClicks(input(), QStringLiteral("Hi"));
    QTest::keyClick(input(), Qt::Key_Return);
    ASSERT_EQ(executor.asked.size(), 1u);
    executor.answer(0);
    QTRY_COMPARE(panel->history().count(), 2);
    auto *bubble = newestCard()->findChild<QLabel *>(QStringLiteral("questionBubble"));
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->text(), QStringLiteral("Hi"));

    EXPECT_EQ(text(panel, "panelTitleLabel"), QStringLiteral("Dizodevi VO"));
    EXPECT_EQ(text(panel, "localBadge"), QStringLiteral("LOCAL"));
    EXPECT_EQ(text(panel, "panelSubtitleLabel"), QStringLiteral("Doruva Verodorivi • Hinglish • Hindi • English"));
    auto *clear = panel->findChild<QToolButton *>(QStringLiteral("clearHistoryButton"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->toolTip(), QStringLiteral("Clear history"));
    clear->setFocus();
    QTest::keyClick(clear, Qt::Key_Space);
    // Checked without waiting: the cards are gone and the spinner page is back as soon as the key
    // is handled.
    EXPECT_EQ(panel->history().count(), 0);
    EXPECT_EQ(panel->findChild<QStackedWidget *>(QStringLiteral("historyArea"))->currentIndex(), 0);
    // An answered question stays in the list, unlike the greeting that open() removed. "Hi" is
    // therefore still at 0, and the new greeting is at 1.
    ASSERT_EQ(executor.asked.size(), 2u);
    EXPECT_EQ(executor.asked[1].question, QStringLiteral("hi"));
    executor.answer(1);
    QTRY_COMPARE(panel->history().count(), 1);
    EXPECT_EQ(panel->history().card(0).query, QStringLiteral("hi"));
}

// ---- The chips ---------------------------------------------------------------------------

TEST_F(ChatPanelTest, ChipsSendTheirLabelsWithoutTheEmoji)
{
    open();
    const QList<QPushButton *> all = chips();
    ASSERT_EQ(all.size(), 54);
    // In a Qt button text a single & marks a shortcut letter, so a visible one is written twice.
    // The index counts from 0 here, while the table below counts chips from 1.
    EXPECT_EQ(all[3]->text(), QStringLiteral("🔍 HSN && GST slab audit"));
    struct Case
    {
        int chip;
        QString sent;
    };
    const Case cases[] = {
        { 1, QStringLiteral("2/10 Net 30 discount") },
        { 3, QStringLiteral("Sec 269ST ₹2L cash rule") },
        { 52, QStringLiteral("व्यापार का हाल") },
        { 54, QStringLiteral("आज की कुल बिक्री") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chip);
        // No question is answered in between, so each click comes while the earlier ones are still
        // open; the newest question is the last in the list.
        all[c.chip - 1]->click();
        ASSERT_FALSE(executor.asked.empty());
        EXPECT_EQ(executor.asked.back().question, c.sent);
    }
    // Chips stay active while a question runs.
    EXPECT_TRUE(panel->isBusy());
    EXPECT_TRUE(all[0]->isEnabled());
}

TEST_F(ChatPanelTest, AChipByTabAndSpace)
{
    open();
    auto *clear = panel->findChild<QToolButton *>(QStringLiteral("clearHistoryButton"));
    clear->setFocus();
    QTest::keyClick(clear, Qt::Key_Tab);
    // Tab from the clear button has to land on the first chip. The next Tab goes to the second,
    // whose label is the question expected below.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(chips().at(0)));
    // Keys go to whichever widget has the focus, so the test follows the real tab order and not
    // one it assumes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_EQ(executor.asked.size(), 1u);
    EXPECT_EQ(executor.asked[0].question, QStringLiteral("40L GST / 1.5Cr limit"));
}

// ---- The buttons of a card ---------------------------------------------------------------

TEST_F(ChatPanelTest, WhatsAppOpensTheChatOfTheNationalNumberWithTheReminder)
{
    open();
    // The plus, the space and the hyphen are dropped for the link: "+91 98765-43210" becomes
    // 919876543210.
    panel->_handleAction({}, actionOf(AiActionType::whatsapp, QStringLiteral("+91 98765-43210")));
    ASSERT_EQ(launcher->launched().size(), 1);
    const QUrl url = launcher->launched().front();
    EXPECT_EQ(url.host(), QStringLiteral("wa.me"));
    EXPECT_EQ(url.path(), QStringLiteral("/919876543210"));
    EXPECT_EQ(
        QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), ExecutionAiPanel::kReminderMessage);

    // A bare ten-digit number is an Indian one, not a country code.
    panel->_handleAction({}, actionOf(AiActionType::whatsapp, QStringLiteral("98765 43210")));
    // Ten digits remain once the space is gone, and 91 is put in front, which gives the same path
    // as the full number above.
    EXPECT_EQ(launcher->launched().back().path(), QStringLiteral("/919876543210"));

    // A button with its own message sends it; without a number it is a share.
    AiAction share = actionOf(AiActionType::whatsapp, QString());
    // The text holds an & on purpose. Unless it is encoded in the link, the query would end there
    // and the message would come back cut off.
    share.message = QStringLiteral("Aaj ka hisaab: ₹12,480 & 3 bills");
    panel->_handleAction({}, share);
    const QUrl shared = launcher->launched().back();
    EXPECT_EQ(shared.path(), QStringLiteral("/"));
    EXPECT_EQ(QUrlQuery(shared).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), *share.message);
    // Three actions and three links: none was opened twice or lost.
    EXPECT_EQ(launcher->launched().size(), 3);
}

TEST_F(ChatPanelTest, CallKeepsThePlusAndEmptyTargetsDoNothing)
{
    open();
    panel->_handleAction({}, actionOf(AiActionType::call, QStringLiteral("+91 98765-43210")));
    ASSERT_EQ(launcher->launched().size(), 1);
    // A call link drops the space and the hyphen but keeps the plus, unlike the chat link.
    EXPECT_EQ(launcher->launched().front().toString(), QStringLiteral("tel:+919876543210"));

    // A target of blanks counts as empty. The launch count stays at 1 from the call above, and
    // nothing is pushed.
    for (AiActionType type : { AiActionType::whatsapp, AiActionType::call, AiActionType::navigate })
        panel->_handleAction({}, actionOf(type, QStringLiteral("  ")));
    EXPECT_EQ(launcher->launched().size(), 1);
    EXPECT_TRUE(log.isEmpty());

    // A system that cannot open the link says nothing.
    launcher->setRefusing(true);
    panel->_handleAction({}, actionOf(AiActionType::call, QStringLiteral("98765")));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ChatPanelTest, NavigateInTheDockedPanelClosesNothing)
{
    open(false);
    panel->_handleAction({}, actionOf(AiActionType::navigate, QStringLiteral("/finance/contacts")));
    EXPECT_EQ(log, QStringList { QStringLiteral("push /finance/contacts") });
}

TEST_F(ChatPanelTest, NavigateInTheSheetClosesItFirst)
{
    open(true);
    panel->_handleAction({}, actionOf(AiActionType::navigate, QStringLiteral("/finance/contacts")));
    // The sheet has to close before the new location is pushed; the shared log would show the two
    // the other way round if the order changed.
    EXPECT_EQ(log, (QStringList { QStringLiteral("close"), QStringLiteral("push /finance/contacts") }));
}

TEST_F(ChatPanelTest, ACardsButtonsByTab)
{
    open();
    AiQueryResult dues = FakeExecutor::card(QStringLiteral("kiska udhar baaki hai"), QStringLiteral("₹18,400"));
    // One action belongs to a row and one to the whole card, so the test can tell the two buttons
    // apart by effect: the first opens a link, the second navigates.
    AiAction remind = actionOf(AiActionType::whatsapp, QStringLiteral("9876543210"));
    remind.label = QStringLiteral("WhatsApp");
    dues.breakdownItems
        = { { .label = QStringLiteral("Ravi Kumar"), .value = QStringLiteral("₹9,000"), .action = remind } };
    dues.actions = { actionOf(AiActionType::navigate, QStringLiteral("/finance/contacts")) };
    panel->appendCard(dues);
    QWidget *card = newestCard();
    ASSERT_NE(card, nullptr);
    auto *row = card->findChild<QPushButton *>(QStringLiteral("rowActionButton"));
    auto *go = card->findChild<QPushButton *>(QStringLiteral("cardActionButton"));
    ASSERT_TRUE(row && go);

    // From the field, Tab walks on until it reaches the row's chip and then the card's button.
    input()->setFocus();
    QWidget *reached = nullptr;
    // The limit turns a row that Tab cannot reach into a failure at the check below, where the
    // loop would otherwise never end.
    for (int i = 0; i < 80 && reached != row; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget();
    }
    ASSERT_EQ(reached, row);
    QTest::keyClick(row, Qt::Key_Space);
    ASSERT_EQ(launcher->launched().size(), 1);
    QTest::keyClick(row, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), go);
    QTest::keyClick(go, Qt::Key_Space);
    EXPECT_EQ(log, QStringList { QStringLiteral("push /finance/contacts") });
}

// ---- The upload --------------------------------------------------------------------------

TEST_F(ChatPanelTest, TheAttachmentSheetByArrowKeysAndEnter)
{
    open();
    auto *attach = panel->findChild<QToolButton *>(QStringLiteral("attachmentButton"));
    attach->setFocus();
    QTest::keyClick(attach, Qt::Key_Space);
    QDialog *sheet = nullptr;
    // The sheet may appear only after a turn of the event loop, so the test waits until it exists
    // and is visible.
    QTRY_VERIFY((sheet = window->findChild<QDialog *>(QStringLiteral("attachmentSheet"))) && sheet->isVisible());
    auto *list = sheet->findChild<QListWidget *>(QStringLiteral("attachmentChoiceList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(text(sheet, "attachmentTitleLabel"), QStringLiteral("Upload Bill / Product List"));
    EXPECT_EQ(list->count(), 2);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list));
    saveScreenshot(window.get(), QStringLiteral("assistant_attachment_sheet"));

    // Down to the document, Enter: the sheet closes and the document picker opens.
    const QString path = tempPath(QStringLiteral("Stock List.DOCX"));
    writeFile(path, billOf(2));
    // Set before the choice is made, since Enter leads straight to the document picker, which
    // takes this path.
    selector->setNextOpen(path);
    // The list starts on its first entry, so one step down selects the second, the document.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    // Waits until the dialog is no longer among the window's children; a sheet that was just
    // hidden would still be found.
    QTRY_VERIFY(!window->findChild<QDialog *>(QStringLiteral("attachmentSheet")));
    QTRY_COMPARE(panel->history().count(), 2);
    EXPECT_EQ(panel->history().card(1).query, QStringLiteral("📎 Stock List.DOCX"));
    // One title means the file selector was opened once.
    EXPECT_EQ(selector->titles().size(), 1);
}

TEST_F(ChatPanelTest, AnUpperCaseDocxNameTakesTheWordPath)
{
    open();
    const AiQueryResult &card = upload(QStringLiteral("RATES.DOCX"), billOf(2));
    EXPECT_EQ(card.title, QStringLiteral("Smart Product Extraction"));
    EXPECT_EQ(card.headline, QStringLiteral("2 Products Found"));
    // Shows that the Word file was read without the gateway. An ending compared with its case
    // would send RATES.DOCX down another path.
    EXPECT_EQ(services->count(FakeOutsideServices::gatewayPath), 0U);
    EXPECT_EQ(card.sourceFileName, QStringLiteral("RATES.DOCX"));
}

TEST_F(ChatPanelTest, ANameWithoutADotIsAPhotoAndThePhotoEndsInTheRecognitionNotice)
{
    open();
    // With no ending to go by, the file is treated as a photo and sent to the gateway once. That
    // request fails with 503, and the local fallback ends in the notice.
    const AiQueryResult &card = upload(QStringLiteral("scan"), pngBytes(8, 8));
    EXPECT_EQ(services->count(FakeOutsideServices::gatewayPath), 1U);
    EXPECT_EQ(card.title, QStringLiteral("Extraction Notice"));
    EXPECT_EQ(card.headline, QStringLiteral("Could not extract items"));
    EXPECT_EQ(
        card.description, QStringLiteral("Unsupported operation: Local OCR is currently supported on Web platform."));
    EXPECT_EQ(card.color, palette::accent::kAmber);
    // The notice offers no rows and no buttons, as there are no items to review or save.
    EXPECT_TRUE(card.breakdownItems.isEmpty());
    EXPECT_TRUE(card.actions.isEmpty());

    // The gallery picker: a photo, with its name as the file has it.
    const AiQueryResult &photo = upload(QStringLiteral("bill 12.PNG"), pngBytes(8, 8), true);
    EXPECT_EQ(photo.query, QStringLiteral("📎 bill 12.PNG"));
    const auto requests = services->requests(FakeOutsideServices::gatewayPath);
    ASSERT_EQ(requests.size(), 2U);
    // The type follows the ending whatever its case: "bill 12.PNG" is sent as image/png.
    EXPECT_NE(requests.back().body.find("\"mimeType\":\"image/png\""), std::string::npos);
    EXPECT_EQ(photo.title, QStringLiteral("Extraction Notice"));
}

TEST_F(ChatPanelTest, AWordFileWhoseAiFailsGivesTheLocalItemsAndHeader)
{
    // With a key stored, the AI is really tried and fails, so the items below come from the local
    // reading after a failure, not from a skipped step.
    storeKey();
    open();
    // The supplier and invoice number stand in paragraphs outside the table, so the card's header
    // proves that text around the table is read as well.
    const QByteArray bill = docx({ { QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Selling Price") },
                                     { QStringLiteral("Soap Bar"), QStringLiteral("5"), QStringLiteral("40") } },
        { QStringLiteral("Supplier: Navrang Traders"), QStringLiteral("Invoice No: INV-204") });
    const AiQueryResult &card = upload(QStringLiteral("navrang.docx"), bill);
    // At least one request is asked for, which leaves the number of retries open.
    EXPECT_GE(services->count(FakeOutsideServices::geminiPath()), 1U);
    ASSERT_EQ(card.title, QStringLiteral("Smart Product Extraction"));
    ASSERT_TRUE(card.extractedProducts);
    ASSERT_EQ(card.extractedProducts->size(), 1);
    EXPECT_EQ(card.extractedProducts->front().name, QStringLiteral("Soap Bar"));
    ASSERT_TRUE(card.extractedMetadata);
    EXPECT_EQ(card.extractedMetadata->supplierName, QStringLiteral("Navrang Traders"));
    EXPECT_EQ(card.extractedMetadata->billNumber, QStringLiteral("INV-204"));
}

TEST_F(ChatPanelTest, APdfWhoseAiFailsIsReadFromItsPageText)
{
    open();
    // The first line is shown with Tj, the second with TJ, which takes pieces with spacing between
    // them. The Td with -20 moves down a line and so parts the two products.
    const QByteArray page = "BT /F1 12 Tf 72 720 Td (Parle G Biscuit 24 pcs) Tj 0 -20 Td "
                            "[(Tata Salt) -250 (10 kg)] TJ ET";
    const AiQueryResult &card = upload(QStringLiteral("bill.pdf"), pdfWith(page, false));
    ASSERT_EQ(card.title, QStringLiteral("Smart Product Extraction")) << card.description.toStdString();
    ASSERT_TRUE(card.extractedProducts);
    ASSERT_EQ(card.extractedProducts->size(), 2);
    // The quantity is split from the name: "Parle G Biscuit 24 pcs" gives "Parle G Biscuit".
    EXPECT_EQ(card.extractedProducts->at(0).name, QStringLiteral("Parle G Biscuit"));
    EXPECT_EQ(card.extractedProducts->at(1).name, QStringLiteral("Tata Salt"));
    // This page has no header lines, so the card carries no metadata at all, not an empty one.
    EXPECT_EQ(card.extractedMetadata, nullptr);

    // The same page text, now deflated, yields no readable text for the local reader, and the
    // upload ends in the notice.
    const AiQueryResult &packed = upload(QStringLiteral("scan.pdf"), pdfWith(page, true));
    EXPECT_EQ(packed.title, QStringLiteral("Extraction Notice"));
    EXPECT_EQ(packed.description, QStringLiteral("No readable text found in image."));
}

TEST_F(ChatPanelTest, LinesWithoutCodesGetNewOnesOutsideTheFile)
{
    open();
    // The first line brings a code in the same number range the fixture counts through, and the
    // other two have none. They get 8000000000001 and 8000000000002.
    const AiQueryResult &card = upload(QStringLiteral("three.docx"), billOf(3, QStringLiteral("8000000000011")));
    ASSERT_TRUE(card.extractedProducts);
    const QList<SmartExtractedItem> &items = *card.extractedProducts;
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].barcode, QStringLiteral("8000000000011"));
    // Stops the test here if a code is missing, because the checks below read through both
    // optionals.
    ASSERT_TRUE(items[1].barcode && items[2].barcode);
    EXPECT_NE(*items[1].barcode, *items[2].barcode);
    EXPECT_NE(*items[1].barcode, QStringLiteral("8000000000011"));
    EXPECT_NE(*items[2].barcode, QStringLiteral("8000000000011"));
    // The numbering was told the file's codes.
    ASSERT_EQ(takenSeen.size(), 2);
    EXPECT_TRUE(takenSeen[0].contains(QStringLiteral("8000000000011")));
    EXPECT_TRUE(takenSeen[1].contains(*items[1].barcode));
    // An empty SKU takes the code.
    EXPECT_EQ(items[1].sku, items[1].barcode);
    // The figure counts generated codes, not lines, so it is 2 although the bill has 3.
    EXPECT_EQ(card.description, QStringLiteral("⚡ 2 unique barcodes auto-generated! Ready to import."));
    EXPECT_EQ(card.breakdownItems[1].detail, QStringLiteral("Stock: 4 pcs • Barcode: ") + *items[1].barcode);
    EXPECT_EQ(card.breakdownItems[1].value, QStringLiteral("₹20"));
}

TEST_F(ChatPanelTest, SevenItemsShowFiveRowsFourProductsAndTheRest)
{
    open();
    const AiQueryResult &card = upload(QStringLiteral("seven.docx"), billOf(7));
    EXPECT_EQ(card.headline, QStringLiteral("7 Products Found"));
    // The two lists have limits of their own, 5 breakdown rows and 4 product rows, while the
    // headline and the save button count all 7.
    EXPECT_EQ(card.breakdownItems.size(), 5);
    ASSERT_EQ(card.actions.size(), 1);
    EXPECT_EQ(card.actions[0].label, QStringLiteral("Review in Smart Add"));
    QWidget *view = newestCard();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->findChildren<QWidget *>(QStringLiteral("breakdownRow")).size(), 5);
    EXPECT_EQ(view->findChildren<QWidget *>(QStringLiteral("extractedProductRow")).size(), 4);
    // Counted from the product rows: 7 items less the 4 shown leaves 3.
    EXPECT_EQ(text(view, "moreItemsLabel"), QStringLiteral("+ 3 more items in list"));
    EXPECT_EQ(text(view, "extractedCountLabel"), QStringLiteral("Extracted Products (7)"));
    EXPECT_EQ(text(view, "extractedSourceLabel"), QStringLiteral("Source: seven.docx"));
    EXPECT_EQ(
        view->findChild<QPushButton *>(QStringLiteral("saveStockButton"))->text(), QStringLiteral("✓ Save Stock (7)"));

    // Review, and the card's own review button: the card's lines, the sheet of the docked
    // panel left open.
    view->findChild<QPushButton *>(QStringLiteral("reviewButton"))->click();
    EXPECT_EQ(log, QStringList { QStringLiteral("review") });
    // Compares the pointers, so the review has to receive the card's own list and not a copy of
    // it.
    EXPECT_EQ(reviewed, card.extractedProducts);
    view->findChild<QPushButton *>(QStringLiteral("cardActionButton"))->click();
    EXPECT_EQ(log.size(), 2);
    // The code chip opens the preview.
    view->findChild<QPushButton *>(QStringLiteral("barcodeChipButton"))->click();
    EXPECT_EQ(log.back(),
        QStringLiteral("preview ") + *card.extractedProducts->front().barcode + QStringLiteral(" Product 1"));
}

TEST_F(ChatPanelTest, AFailedPickNamesItself)
{
    open();
    const QString path = tempPath(QStringLiteral("huge.pdf"));
    // One megabyte above the 20 MB limit named in the message. The content does not matter, as the
    // size alone rejects the file.
    writeFile(path, QByteArray(21 * 1024 * 1024, 'x'));
    selector->setNextOpen(path);
    panel->_pickDocument();
    QTRY_COMPARE(messages.size(), 1);
    EXPECT_TRUE(messages[0].error);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Failed to pick document: This file is larger than 20 MB")));
    // A rejected file shows up as a message and adds no card, so just the greeting is left.
    EXPECT_EQ(panel->history().count(), 1);
    // Nothing picked: nothing happens.
    panel->_pickPhoto();
    QApplication::processEvents();
    EXPECT_EQ(panel->history().count(), 1);
    EXPECT_FALSE(panel->isBusy());
}

TEST_F(ChatPanelTest, Screenshots)
{
    open();
    AiQueryResult sales = FakeExecutor::card(QStringLiteral("aaj ka sale"), QStringLiteral("₹12,480"));
    sales.breakdownItems = { { .label = QStringLiteral("Cash"), .value = QStringLiteral("₹8,000") },
        { .label = QStringLiteral("Udhar"), .detail = QStringLiteral("1 bill"), .value = QStringLiteral("₹4,480") } };
    // Added straight to the panel with fixed figures, so the picture does not depend on an answer
    // from the executor.
    panel->appendCard(sales);
    QTest::qWait(450);
    // Each picture shows what it is taken for: a blank or half-built panel fails here.
    ASSERT_TRUE(window->isVisible());
    EXPECT_FALSE(rendersBlank(window.get()));
    // Comparing the missing texts with an empty list makes a failure name the very texts that were
    // not shown.
    EXPECT_EQ(missingTexts(shownTexts(window.get()),
                  { QStringLiteral("₹12,480"), QStringLiteral("Cash"), QStringLiteral("₹8,000"),
                      QStringLiteral("Udhar"), QStringLiteral("1 bill"), QStringLiteral("₹4,480") }),
        QStringList());
    saveScreenshot(window.get(), QStringLiteral("assistant_chat_greeting_and_figure"));
    // The title is copied out, and the check below looks for it in the window, so the picture must
    // show the card of this upload.
    const QString bill = upload(QStringLiteral("navrang_bill.docx"), billOf(6, QStringLiteral("8901030865278"))).title;
    QTest::qWait(450);
    ASSERT_FALSE(bill.isEmpty());
    EXPECT_EQ(missingTexts(shownTexts(window.get()), { bill }), QStringList());
    saveScreenshot(window.get(), QStringLiteral("assistant_chat_upload"));
    // The photo path fails at the gateway, so this last picture shows the notice card.
    const QString notice = upload(QStringLiteral("counter photo.jpg"), pngBytes(8, 8), true).title;
    QTest::qWait(450);
    ASSERT_FALSE(notice.isEmpty());
    EXPECT_EQ(missingTexts(shownTexts(window.get()), { notice }), QStringList());
    EXPECT_FALSE(rendersBlank(window.get()));
    saveScreenshot(window.get(), QStringLiteral("assistant_chat_notice"));
}

} // namespace
} // namespace tarvello::test
