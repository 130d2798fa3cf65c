/*
 * Tests TImageCheckBox, a check box drawn from pictures. The tests cover how clicks, the Space key
 * and the setters move it between checked, unchecked and grayed, and when OnClick fires. They also
 * cover how the picture kind sets the built-in pictures and the widget height, how owner pictures
 * get their transparency, and the hot-track frame drawn while the mouse is over the box. Every
 * test builds its own box, so no state carries over between tests.
 */
#include "Allgemeines/ui/ImageCheckboxUnit.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

TEST(ImageCheckBox, UserToggleCycles)
{
    // Four clicks from unchecked. With grayed allowed, the states run checked, grayed, unchecked,
    // checked. Without it, the box only alternates.
    for (const bool grayed : {false, true}) {
        SCOPED_TRACE(grayed);
        TImageCheckBox box;
        box.SetAllowGrayed(grayed);
        QList<TCheckBoxState> seen;
        for (int i = 0; i < 4; ++i) {
            QTest::mouseClick(&box, Qt::LeftButton);
            seen << box.State();
        }
        const QList<TCheckBoxState> want = grayed
            ? QList<TCheckBoxState>{TCheckBoxState::cbChecked, TCheckBoxState::cbGrayed, TCheckBoxState::cbUnchecked,
                                    TCheckBoxState::cbChecked}
            : QList<TCheckBoxState>{TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked, TCheckBoxState::cbChecked,
                                    TCheckBoxState::cbUnchecked};
        EXPECT_EQ(seen, want);
    }
}

TEST(ImageCheckBox, SpaceReleaseToggles)
{
    TImageCheckBox box;
    // Only a key release is sent, so releasing Space alone is enough to toggle.
    QTest::keyRelease(&box, Qt::Key_Space);
    EXPECT_TRUE(box.Checked());
}

TEST(ImageCheckBox, OnClickOnlyOnChange)
{
    TImageCheckBox box;
    int clicks = 0;
    box.OnClick = [&](TImageCheckBox*) { ++clicks; };
    // OnClick fires for changes made in code as well, but only when the state really changes.
    // Disallowing grayed moves a grayed box to unchecked without firing.
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    box.SetAllowGrayed(true);
    box.SetState(TCheckBoxState::cbGrayed);
    EXPECT_EQ(clicks, 2);
    box.SetAllowGrayed(false);
    EXPECT_EQ(box.State(), TCheckBoxState::cbUnchecked);
    EXPECT_EQ(clicks, 2);
}

TEST(ImageCheckBox, KindsAndOwnerImages)
{
    TImageCheckBox box;
    box.resize(120, 10);
    box.SetKind(TImageKind::imkSlider);
    // The kind sets the height from its pictures: 17 for the slider and 22 for the button,
    // whatever height resize gave before.
    EXPECT_EQ(box.height(), 17);
    EXPECT_EQ(box.ImageChecked().size(), QSize(43, 8));
    box.SetKind(TImageKind::imkButton);
    EXPECT_EQ(box.height(), 22);
    EXPECT_EQ(box.ImageGrayed().size(), QSize(20, 20));

    QPixmap own(30, 30);
    own.fill(Qt::red);
    // Setting an own picture switches the kind to imkOwner, and the height follows the 30-pixel
    // picture.
    box.SetImageChecked(own);
    EXPECT_EQ(box.Kind(), TImageKind::imkOwner);
    EXPECT_EQ(box.height(), 30);
    EXPECT_EQ(box.ImageChecked().size(), QSize(30, 30));
    // A stored kind applied after the images brings the built-in pictures back.
    box.SetKind(TImageKind::imkSlider);
    EXPECT_EQ(box.ImageChecked().size(), QSize(43, 8));
    // The height does not shrink back to 17 when the slider pictures return.
    EXPECT_EQ(box.height(), 30);
}

TEST(ImageCheckBox, OwnerImagesBecomeTransparent)
{
    // A one-colour background with a dark green block inside. After storing, the corner pixels are
    // fully transparent and the block keeps its colour.
    QImage picture(12, 10, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 255));
    for (int y = 3; y < 7; ++y)
        for (int x = 3; x < 9; ++x)
            picture.setPixelColor(x, y, Qt::darkGreen);
    TImageCheckBox box;
    box.SetImageUnchecked(QPixmap::fromImage(picture));
    const QImage stored = box.ImageUnchecked().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(stored.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(stored.pixel(11, 9)), 0);
    EXPECT_EQ(stored.pixelColor(5, 5), QColor(Qt::darkGreen));

    // A picture with its own transparency is kept as it is.
    QImage alpha(4, 4, QImage::Format_ARGB32);
    alpha.fill(QColor(0, 0, 255, 255));
    alpha.setPixelColor(1, 1, QColor(0, 0, 0, 0));
    box.SetImageGrayed(QPixmap::fromImage(alpha));
    const QImage kept = box.ImageGrayed().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(kept.pixelColor(0, 3), QColor(0, 0, 255));
    EXPECT_EQ(qAlpha(kept.pixel(1, 1)), 0);
}

TEST(ImageCheckBox, DefaultsAndColours)
{
    TImageCheckBox box;
    // A new box is 120x17 with German default texts. The grab only checks the painted size after a
    // caption and a check are set.
    EXPECT_EQ(box.size(), QSize(120, 17));
    EXPECT_EQ(box.TextChecked(), QStringLiteral("Ein"));
    EXPECT_EQ(box.TextUnchecked(), QStringLiteral("Aus"));
    EXPECT_EQ(box.TextGrayed(), QStringLiteral("Auto"));
    // This conversion yields the same colour the hot-track test below expects for the frame.
    EXPECT_EQ(ColorFromTColor(16504904), QColor(72, 216, 251));
    box.SetCaption(QStringLiteral("Optimiert"));
    box.SetChecked(true);
    const QImage shot = box.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(120, 17));
}

TEST(ImageCheckBox, HotTrackFramesThePictureWhileTheMouseIsOver)
{
    TImageCheckBox box;
    box.resize(120, 17);
    const QFontMetrics fm(box.font());
    const int widest = std::max({fm.horizontalAdvance(QStringLiteral("Ein")), fm.horizontalAdvance(QStringLiteral("Aus")),
                                 fm.horizontalAdvance(QStringLiteral("Auto"))});
    // The probe sits one pixel above and left of the 43x8 slider picture. The picture's left edge
    // is 120 minus the widest text minus 43 minus 4, and its top is (17 - 8) / 2 = 4, so the
    // probe's y is 3.
    const QPoint corner(120 - widest - 43 - 4 - 1, (17 - 8) / 2 - 1);
    const QRgb hot = QColor(72, 216, 251).rgb();
    EXPECT_NE(box.grab().toImage().pixel(corner), hot);
    // An enter event makes the frame appear. SetHotTrack(false) removes it even though no leave
    // event was sent.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&box, &enter);
    EXPECT_EQ(box.grab().toImage().pixel(corner), hot);
    box.SetHotTrack(false);
    EXPECT_NE(box.grab().toImage().pixel(corner), hot);
}
