// The kept picture of the sheet during the token game: every frame painted through it must be
// the picture painting everything gives, pixel for pixel, at pixel ratios 1 and 2, while tokens
// travel, after a marking changed and after an edit; and it paints the net again only when
// something it shows changed.
#include "render/CKSheetCache.h"
#include "render/CKSheetPainter.h"

#include "document/CKEditScope.h"
#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKRect.h"
#include "model/CKTransition.h"
#include "platform/MainWindowState.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <vector>

namespace {

const QSize Client(420, 300);

// The number of pixels in which two pictures of the same size differ.
int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += lineA[x] != lineB[x];
    }
    return count;
}

class SheetCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainWindowState::SetExists(true);
        m_doc.OnNewDocument();
        CKDocumentSettings settings = m_doc.Settings();
        settings.sheetWidth = 600;
        settings.sheetHeight = 400;
        m_doc.SetSettings(settings);
        auto* shape = new CKRect(Point(150, 20), CKRect::Rectangle);
        shape->SetPlacement(Rect(150, 20, 200, 220));
        shape->m_fillColor = 0xFFFFE4B5;
        m_doc.AddObjects({shape});
        m_p1 = AddPlace(QStringLiteral("P1"), Point(80, 80), 2);
        m_p2 = AddPlace(QStringLiteral("P2"), Point(380, 80), 0);
        m_t1 = AddTransition(QStringLiteral("T1"), Point(230, 60));
        m_t2 = AddTransition(QStringLiteral("T2"), Point(230, 200));
        m_in = Connect(m_p1, m_t1);
        Connect(m_t1, m_p2);
        Connect(m_p2, m_t2);
        m_back = Connect(m_t2, m_p1);
        // The token game is on, T1 can fire, and its token travels along P1 -> T1.
        m_doc.Simulation().SetRunningForTests(true);
        m_t1->m_enabled = true;
        m_in->StartTokenAnimation();
        m_doc.Simulation().SetAnimationForTests(1, {m_in});
    }

    void TearDown() override
    {
        m_doc.Simulation().SetAnimationForTests(0, {});
        m_doc.Simulation().SetRunningForTests(false);
        MainWindowState::SetExists(false);
    }

    CKPosition* AddPlace(const QString& name, Point centre, int tokens)
    {
        auto* place = new CKPosition;
        place->m_name = name;
        place->m_center = centre;
        place->m_tokens = tokens;
        AddWithLabel(place);
        return place;
    }

    CKTransition* AddTransition(const QString& name, Point centre)
    {
        auto* transition = new CKTransition;
        transition->m_name = name;
        transition->m_center = centre;
        AddWithLabel(transition);
        return transition;
    }

    void AddWithLabel(CKNetMember* member)
    {
        auto* label = new CKLabel(member, 0, true);
        member->UpdateLabelSizes();
        member->UpdateLabelPositions();
        m_doc.AddObjects({member, label});
    }

    CKConnector* Connect(CKNetMember* from, CKNetMember* to)
    {
        auto* arc = new CKConnector(from->m_center);
        arc->SetSource(from, true);
        arc->SetTarget(to, true);
        arc->UpdateEnds();
        m_doc.AddObjects({arc});
        return arc;
    }

    CKSheetPainter::Options Options(int zoom) const
    {
        CKSheetPainter::Options options;
        options.zoom = zoom;
        options.fireableMarks = true;
        // Feedback over the net, as a selection frame would be.
        options.feedback = [](QPainter& g) {
            g.setPen(QPen(Qt::blue, 1, Qt::DashLine));
            g.drawRect(QRectF(60, 60, 40, 40));
        };
        return options;
    }

    // One frame of a client area at the pixel ratio: through the cache, or painting everything
    // as the view does without it.
    QImage Frame(CKSheetCache* cache, qreal ratio, const QTransform& transform, int zoom)
    {
        QImage image(Client * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // The cache must cover every pixel itself.
        image.fill(cache ? Qt::magenta : CKSheetPainter::WorkspaceColor());
        QPainter g(&image);
        const QRect client(QPoint(0, 0), Client);
        g.setClipRect(client);
        if (cache) {
            cache->Paint(g, client, {Client, transform}, Options(zoom));
        } else {
            g.setTransform(transform);
            CKSheetPainter(m_doc).Paint(g, transform.inverted().mapRect(QRectF(client)), Options(zoom));
        }
        return image;
    }

    void ExpectSameFrame(CKSheetCache& cache, qreal ratio, const QTransform& transform, int zoom)
    {
        const QImage cached = Frame(&cache, ratio, transform, zoom);
        const QImage painted = Frame(nullptr, ratio, transform, zoom);
        EXPECT_EQ(DifferingPixels(cached, painted), 0);
    }

    CTessellorDoc m_doc;
    CKPosition* m_p1 = nullptr;
    CKPosition* m_p2 = nullptr;
    CKTransition* m_t1 = nullptr;
    CKTransition* m_t2 = nullptr;
    CKConnector* m_in = nullptr;
    CKConnector* m_back = nullptr;
};

TEST_F(SheetCacheTest, FramesEqualPaintingEverythingThroughAnAnimationAMarkingChangeAndAnEdit)
{
    struct Case {
        qreal ratio;
        int zoom;
        QPointF scroll; // device-independent pixels the sheet is moved by
    };
    const Case cases[] = {
        {1.0, 100, QPointF(-20, -10)},
        {2.0, 100, QPointF(-20, -10)},
        {1.0, 67, QPointF(7, 3)},
        {2.0, 150, QPointF(-90, -40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << ", zoom " << c.zoom);
        m_p1->m_tokens = 2;
        m_t2->m_enabled = false;
        m_in->StartTokenAnimation();
        const QTransform transform =
            QTransform::fromTranslate(c.scroll.x(), c.scroll.y()).scale(c.zoom / 100.0, c.zoom / 100.0);
        CKSheetCache cache(m_doc);
        ExpectSameFrame(cache, c.ratio, transform, c.zoom);

        // The token half-way along its arc: the picture is only copied.
        for (int step = 0; step < 5; ++step) {
            m_in->AdvanceTokenAnimation(10);
            ExpectSameFrame(cache, c.ratio, transform, c.zoom);
        }
        EXPECT_EQ(cache.WholePaints(), 1);
        EXPECT_EQ(cache.PartPaints(), 0);

        // The step took P1's tokens (T1's mark goes) and T2 became enabled: only their parts are
        // painted again.
        m_p1->m_tokens = 0;
        m_t2->m_enabled = true;
        m_in->AdvanceTokenAnimation(10);
        ExpectSameFrame(cache, c.ratio, transform, c.zoom);
        EXPECT_EQ(cache.WholePaints(), 1);
        EXPECT_EQ(cache.PartPaints(), 1);

        // An edit (P2 renamed and moved, one undo step) paints everything again.
        {
            CKEditScope edit(&m_doc, QStringLiteral("Rename"), {m_p2});
            m_p2->m_name = QStringLiteral("Buffer");
            m_p2->m_center = Point(400, 100);
            m_p2->UpdateLabelSizes();
            m_p2->UpdateLabelPositions();
        }
        ExpectSameFrame(cache, c.ratio, transform, c.zoom);
        EXPECT_EQ(cache.WholePaints(), 2);

        // So does undoing it (the history is left alone while the game is on), and a scroll.
        m_doc.Simulation().SetRunningForTests(false);
        ASSERT_TRUE(m_doc.Undo());
        m_doc.Simulation().SetRunningForTests(true);
        ExpectSameFrame(cache, c.ratio, transform, c.zoom);
        const QTransform scrolled = QTransform::fromTranslate(-5, 0) * transform;
        ExpectSameFrame(cache, c.ratio, scrolled, c.zoom);
        EXPECT_EQ(cache.WholePaints(), 4);
    }
}

TEST_F(SheetCacheTest, SettingsAndTheEndOfTheGamePaintEverythingAgain)
{
    const QTransform transform;
    CKSheetCache cache(m_doc);
    ExpectSameFrame(cache, 1.0, transform, 100);
    CKDocumentSettings settings = m_doc.Settings();
    settings.showLabels = false;
    m_doc.SetSettings(settings);
    ExpectSameFrame(cache, 1.0, transform, 100);
    EXPECT_EQ(cache.WholePaints(), 2);
    settings.paperColor = 0xFFFFFFE0;
    m_doc.SetSettings(settings);
    ExpectSameFrame(cache, 1.0, transform, 100);
    EXPECT_EQ(cache.WholePaints(), 3);
    // Off, the paper gets its grid and the enabled transitions their plain look.
    m_doc.Simulation().SetRunningForTests(false);
    ExpectSameFrame(cache, 1.0, transform, 100);
    EXPECT_EQ(cache.WholePaints(), 4);
}

} // namespace
