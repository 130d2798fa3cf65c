/*
 * Tests the lookup list that drops down below an editor while the user types, offering matching
 * values from the database. SetUp creates a SQLite test database with five KVHBSH search terms and
 * gives its connection to the lookup code. It then installs the list on a line edit whose fill
 * callback counts its calls and selects the values that begin with the typed text. The list is one
 * shared widget reached through LookupList(). TearDown therefore hides it and detaches it from the
 * form before the form is destroyed, then clears the connection.
 */
#include "Allgemeines/ui/LookupListBox.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/ui/MyGrid.h"
#include "platform/GlobalState.h"
#include "support/DbTestServer.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Returns the texts of the list's current items, in order.
QStringList eintraege()
{
    QStringList items;
    for (int i = 0; i < LookupList()->count(); ++i)
        items << LookupList()->item(i)->text();
    return items;
}

class LookupListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db = std::make_unique<dbtest::TestDatenbank>(dbtest::Backend::SQLite, schemaOrdner());
        m_conn = m_db->verbinden();
        // With these five terms, "kvh08" matches two entries, "b" matches one, "Lär" matches one
        // and "kvh" matches three. Lower-case input matches upper-case values.
        for (const char* m : {"KVH0612", "KVH0814", "KVH0816", "BSH1020", "Lärche1212"})
            m_conn->Ausfuehren(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\") VALUES (?)"),
                               {QString::fromUtf8(m)});
        SetLookupConnection(m_conn.get());

        m_form = std::make_unique<QWidget>();
        m_form->resize(400, 300);
        m_edit = new QLineEdit(m_form.get());
        m_edit->setGeometry(10, 10, 150, 24);
        m_fill = [this](QObject*, QStringList& items, const QString& text) {
            ++m_aufrufe;
            DBSelectValues(QStringLiteral("KVHBSH"), QStringLiteral("KVHSUCHBEGRIFF"), text, &items,
                           LookupBeginntMit, 30);
        };
        InstallLookupList(m_edit, m_fill);
        m_form->show();
        m_edit->setFocus();
    }
    void TearDown() override
    {
        HideLookupList();
        LookupList()->setParent(nullptr);
        m_form.reset();
        SetLookupConnection(nullptr);
    }
    // processEvents after the keys lets any deferred fill run before the test checks the list.
    void tippen(QWidget* w, const QString& text)
    {
        QTest::keyClicks(w, text);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<dbtest::TestDatenbank> m_db;
    std::unique_ptr<TZConnection> m_conn;
    std::unique_ptr<QWidget> m_form;
    QLineEdit* m_edit = nullptr;
    TLookupFill m_fill;
    int m_aufrufe = 0;
};

TEST_F(LookupListBoxTest, ResetFreesTheListAndForgetsTheEditor)
{
    tippen(m_edit, QStringLiteral("KVH"));
    ASSERT_TRUE(LookupListVisible());
    const QPointer<TMyListBox> liste = LookupList();
    platform::resetGlobalState();
    EXPECT_TRUE(liste.isNull());
    // After resetGlobalState the list widget is deleted, the editor is forgotten and the list
    // counts as hidden.
    EXPECT_EQ(LookupEditor(), nullptr);
    EXPECT_FALSE(LookupListVisible());
}

TEST_F(LookupListBoxTest, TypingShowsTheMatchingMaterialsOnce)
{
    tippen(m_edit, QStringLiteral("kvh08"));
    // Five keys typed in one go cause a single fill.
    EXPECT_EQ(m_aufrufe, 1) << "the keys typed in one go fill the list once";
    ASSERT_TRUE(LookupListVisible());
    EXPECT_EQ(eintraege(), (QStringList{"KVH0814", "KVH0816"}));
    EXPECT_EQ(LookupEditor(), m_edit);
    EXPECT_EQ(LookupList()->parentWidget(), m_form.get());
    // The list overlaps the editor's bottom edge by 3 pixels and is 20 pixels wider than the
    // editor. Its parent is the editor's form.
    EXPECT_EQ(LookupList()->geometry().top(), m_edit->geometry().bottom() + 1 - 3);
    EXPECT_EQ(LookupList()->width(), m_edit->width() + 20);
    // A picture for people.
    m_form->grab().save(testutil::outputDir() + QStringLiteral("/LookupListBox.png"));

    // Down and Up move the highlight and write it into the editor.
    QTest::keyClick(m_edit, Qt::Key_Down);
    EXPECT_EQ(m_edit->text(), QStringLiteral("KVH0814"));
    QTest::keyClick(m_edit, Qt::Key_Down);
    EXPECT_EQ(m_edit->text(), QStringLiteral("KVH0816"));
    QTest::keyClick(m_edit, Qt::Key_Up);
    EXPECT_EQ(m_edit->text(), QStringLiteral("KVH0814"));
    EXPECT_TRUE(LookupListVisible());

    // Return takes the highlighted value and hides the list.
    QTest::keyClick(m_edit, Qt::Key_Return);
    EXPECT_FALSE(LookupListVisible());
    EXPECT_EQ(m_edit->text(), QStringLiteral("KVH0814"));
}

TEST_F(LookupListBoxTest, EscapeNoMatchAndEmptyTextHideTheList)
{
    tippen(m_edit, QStringLiteral("b"));
    ASSERT_TRUE(LookupListVisible());
    EXPECT_EQ(eintraege(), QStringList{"BSH1020"});
    // Escape hides the list and keeps the typed text.
    QTest::keyClick(m_edit, Qt::Key_Escape);
    EXPECT_FALSE(LookupListVisible());
    EXPECT_EQ(m_edit->text(), QStringLiteral("b"));

    tippen(m_edit, QStringLiteral("sh"));
    EXPECT_TRUE(LookupListVisible());
    // "bshx" matches nothing, so the list hides. An empty editor after Backspace hides it as well.
    tippen(m_edit, QStringLiteral("x"));
    EXPECT_FALSE(LookupListVisible());

    m_edit->clear();
    QTest::keyClick(m_edit, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_FALSE(LookupListVisible());

    // Ctrl held alone is no typing.
    m_edit->setText(QStringLiteral("KVH"));
    const int vorher = m_aufrufe;
    // The fill count is unchanged after Ctrl+A.
    QTest::keyClick(m_edit, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_aufrufe, vorher);
}

TEST_F(LookupListBoxTest, UmlautsAreTypedAndMatched)
{
    tippen(m_edit, QStringLiteral("L"));
    // The umlaut has no Qt key code, so it is sent as event text with Key_unknown.
    QTest::sendKeyEvent(QTest::Click, m_edit, Qt::Key_unknown, QString(QChar(0xE4)), Qt::NoModifier);
    QTest::keyClick(m_edit, Qt::Key_R);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_edit->text(), QStringLiteral("Lär"));
    ASSERT_TRUE(LookupListVisible());
    EXPECT_EQ(eintraege(), QStringList{QStringLiteral("Lärche1212")});
}

TEST_F(LookupListBoxTest, ArrowsPassWhileTheListIsHidden)
{
    for (int key : {int(Qt::Key_Up), int(Qt::Key_Down), int(Qt::Key_Return)}) {
        int k = key;
        // While the list is hidden, LookupListKeyDown leaves these keys unchanged, so the editor
        // handles them as usual.
        LookupListKeyDown(m_edit, k, Qt::NoModifier);
        EXPECT_EQ(k, key);
    }
}

TEST_F(LookupListBoxTest, AListBelowTheFormOpensAboveTheEditor)
{
    m_edit->setGeometry(10, 270, 150, 24);
    tippen(m_edit, QStringLiteral("kvh"));
    ASSERT_TRUE(LookupListVisible());
    // The editor ends 6 pixels above the 300-pixel form bottom, so the list opens above it. Its
    // bottom edge is at 270 + 24 - 3 - 24 = 267, which is 3 pixels above the editor's top.
    EXPECT_EQ(LookupList()->geometry().bottom() + 1, 270 + 24 - 3 - 24);
    EXPECT_LE(LookupList()->height(), 240);
}

TEST_F(LookupListBoxTest, ClickingAnItemTakesIt)
{
    tippen(m_edit, QStringLiteral("kvh"));
    ASSERT_TRUE(LookupListVisible());
    // Item 2 is the third "kvh" match in insert order, KVH0816. The mouse is moved over it before
    // the click.
    const QRect r = LookupList()->visualItemRect(LookupList()->item(2));
    QTest::mouseMove(LookupList()->viewport(), r.center());
    QTest::mouseClick(LookupList()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(LookupListVisible());
    EXPECT_EQ(m_edit->text(), QStringLiteral("KVH0816"));
}

TEST_F(LookupListBoxTest, WorksInAGridCell)
{
    auto* grid = new TMyGrid(m_form.get());
    grid->setGeometry(10, 50, 380, 200);
    grid->SetCols(2);
    grid->SetRows(3);
    // On a grid, the lookup reports the grid as its editor, not the cell's QLineEdit. The value
    // taken is written into data cell (2,2).
    InstallLookupList(grid, m_fill);
    grid->SetCurrentDataCell(2, 2);
    grid->setFocus();
    grid->edit(grid->currentIndex());
    QCoreApplication::processEvents();
    auto* zelle = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(zelle, nullptr) << "the cell editor is open";
    tippen(zelle, QStringLiteral("kvh06"));
    EXPECT_EQ(m_aufrufe, 1);
    ASSERT_TRUE(LookupListVisible());
    EXPECT_EQ(LookupEditor(), grid);
    EXPECT_EQ(eintraege(), QStringList{"KVH0612"});
    QTest::keyClick(zelle, Qt::Key_Down);
    QTest::keyClick(zelle, Qt::Key_Return);
    EXPECT_FALSE(LookupListVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->GetCellText(2, 2), QStringLiteral("KVH0612"));
}

} // namespace
