// Helpers of the program-window tests: an application whose frame records its messages and
// answers its questions from the test, a private settings location, a small net drawn the way
// the creation tools build it, and waiting on the event loop.
#pragma once

#include "app/CKDocumentManager.h"
#include "app/CKUserPrompts.h"
#include "app/CMainFrame.h"
#include "app/CTessellorApp.h"
#include "app/ribbon/CKRibbonBar.h"
#include "app/ribbon/CKRibbonButton.h"
#include "app/ribbon/CKRibbonEdit.h"
#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "support/ProcessUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>

#include <deque>
#include <functional>
#include <memory>

// A frame whose messages are recorded instead of shown. Save questions take the queued answers
// (Discard once they run out) and the file dialogs the names the test sets; the conversion
// question stays a dialog.
class TestFrame : public CMainFrame, public CKUserPrompts {
public:
    TestFrame(CTessellorApp* app, CKMultiDocTemplate* docTemplate) : CMainFrame(app, docTemplate), CKUserPrompts(this)
    {
        SetPrompts(this);
    }
    ~TestFrame() override { SetPrompts(nullptr); }

    CKDocumentManager& Documents() const { return *GetDocumentManager(); }

    QStringList m_errors;
    QStringList m_asked; // titles of the documents the save question was about
    std::deque<int> m_answers;
    QStringList m_openNames;
    QString m_saveName;
    QStringList m_warnings; // title, then one line per kind, of every warning shown
    QString m_importName;
    QString m_exportName;

protected:
    void ShowError(const QString& message) override { m_errors.push_back(message); }
    void ShowWarnings(const QString& title, const QStringList& warnings) override
    {
        m_warnings.push_back(title);
        m_warnings.append(warnings);
    }
    int AskSaveChanges(CTessellorDoc* document) override
    {
        m_asked.push_back(document->GetTitle());
        if (m_answers.empty())
            return QMessageBox::Discard;
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    QStringList AskOpenFileNames() override { return m_openNames; }
    QString AskSaveFileName(CTessellorDoc*) override { return m_saveName; }
    QString AskImportFileName() override { return m_importName; }
    QString AskExportFileName(const QString&, const QString&, const QString&) override { return m_exportName; }
    int AskPictureArea() override { return m_pictureArea; }

public:
    int m_pictureArea = PictureNetOnly;
};

// Lets queued events (layouts, repaints) run, so that a picture shows the settled window.
inline void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The ribbon's element of a command, by its id, as a test or a desktop tool finds it.
template <typename Element = QWidget>
Element* RibbonElement(TestFrame& frame, int id)
{
    const std::vector<QWidget*> elements = frame.GetRibbonBar()->GetElementsByID(id);
    return elements.empty() ? nullptr : qobject_cast<Element*>(elements.front());
}

inline CKRibbonButton* RibbonButton(TestFrame& frame, int id)
{
    return RibbonElement<CKRibbonButton>(frame, id);
}

// Shows the category of the element, as a user does before using it.
inline void ShowCategoryOf(TestFrame& frame, int id)
{
    for (const CKRibbonBar::Element& element : frame.GetRibbonBar()->GetElements())
        if (element.id == id && element.category) {
            frame.GetRibbonBar()->SetActiveCategory(element.category);
            frame.UpdateCommandStates();
            return;
        }
}

// Types the text into the ribbon edit of the command and presses Enter.
inline void TypeIntoRibbon(TestFrame& frame, int id, const QString& text)
{
    ShowCategoryOf(frame, id);
    CKRibbonEdit* edit = RibbonElement<CKRibbonEdit>(frame, id);
    edit->GetLineEdit()->selectAll();
    QTest::keyClicks(edit->GetField(), text);
    QTest::keyClick(edit->GetField(), Qt::Key_Return);
}

class TestApp : public CTessellorApp {
public:
    TestFrame* Frame() const { return static_cast<TestFrame*>(GetMainFrame()); }

protected:
    std::unique_ptr<CMainFrame> CreateMainFrame() override
    {
        return std::make_unique<TestFrame>(this, GetDocTemplate());
    }
};

// Points the program's settings at a folder of the test's own for as long as it lives.
class SettingsSandbox {
public:
    SettingsSandbox() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path()); }
    QString FilePath() const
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tessellor.example.org"),
                         QStringLiteral("Tessellor")).fileName();
    }

private:
    QTemporaryDir m_dir;
};

// A small net, as a user draws it: P1 (two tokens) -> T1 -> P2 -> T2 -> P3, and T2 back to P1
// along a bent arc. Every member carries its name and property labels, as the tools give them.
class SmallNet {
public:
    explicit SmallNet(CTessellorDoc& doc) : m_doc(doc)
    {
        CKPosition* p1 = Place(Point(140, 150), 2);
        CKTransition* t1 = Transition(Point(280, 150));
        CKPosition* p2 = Place(Point(420, 150), 0);
        CKTransition* t2 = Transition(Point(560, 150));
        CKPosition* p3 = Place(Point(700, 150), 0);
        Arc(p1, t1, {});
        Arc(t1, p2, {});
        Arc(p2, t2, {});
        Arc(t2, p3, {});
        Arc(t2, p1, {Point(560, 260), Point(140, 260)});
        m_doc.AddObjects(m_objects);
        m_doc.SetModifiedFlag(false);
    }

    std::vector<CKDrawObject*> m_objects;

private:
    void WithLabels(CKDrawObject* object, CKLabelMember* member, bool nameShown)
    {
        m_objects.push_back(new CKLabel(member, 0, nameShown));
        m_objects.push_back(new CKLabel(member, 1, false));
        member->UpdateLabelSizes();
        member->UpdateLabelPositions();
        m_objects.push_back(object);
    }

    CKPosition* Place(Point center, int tokens)
    {
        auto* place = new CKPosition;
        place->m_name = m_doc.NewPlaceName();
        place->m_center = center;
        place->m_capacity = 10;
        place->m_tokens = tokens;
        place->m_initialTokens = tokens;
        WithLabels(place, place, true);
        return place;
    }

    CKTransition* Transition(Point center)
    {
        auto* transition = new CKTransition;
        transition->m_name = m_doc.NewTransitionName();
        transition->m_center = center;
        WithLabels(transition, transition, true);
        return transition;
    }

    void Arc(CKNetMember* from, CKNetMember* to, const std::vector<Point>& bends)
    {
        auto* arc = new CKConnector(from->m_center);
        arc->m_name = m_doc.NewArcName();
        arc->m_points = {from->m_center};
        arc->m_points.insert(arc->m_points.end(), bends.begin(), bends.end());
        arc->m_points.push_back(to->m_center);
        arc->SetSource(from, true);
        arc->SetTarget(to, true);
        arc->UpdateEnds();
        WithLabels(arc, arc, false);
    }

    CTessellorDoc& m_doc;
};
