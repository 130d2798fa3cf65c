#pragma once

#include <QRect>
#include <QString>

#include <memory>
#include <vector>

// A small headless control tree in place of the form controls the report
// designs were laid out with: names, bounds, child order, visibility and the
// alignment rules of aligned children inside a client rectangle.

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TRpControl {
public:
    TRpControl();
    virtual ~TRpControl();
    TRpControl(const TRpControl&) = delete;
    TRpControl& operator=(const TRpControl&) = delete;

    QString Name;
    // Free text of the control; the documents keep design values in it.
    QString Hint;

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    QRect BoundsRect() const { return QRect(m_left, m_top, m_width, m_height); }
    void SetLeft(int v) { SetBounds(v, m_top, m_width, m_height); }
    void SetTop(int v) { SetBounds(m_left, v, m_width, m_height); }
    void SetWidth(int v) { SetBounds(m_left, m_top, v, m_height); }
    void SetHeight(int v) { SetBounds(m_left, m_top, m_width, v); }
    virtual void SetBounds(int left, int top, int width, int height);

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

    virtual QString ClassName() const { return QStringLiteral("TRpControl"); }

    TRpControl* Parent() const { return m_parent; }
    // Hands a new control to this one, which owns it from then on; it goes to
    // the end of the control list. Raises when the control refuses us.
    TRpControl* InsertControl(std::unique_ptr<TRpControl> control);
    // Moves a control that already has a parent to another one.
    void SetParent(TRpControl* parent);
    // Takes the control out of its parent; the caller owns it then.
    std::unique_ptr<TRpControl> Detach();

    int ControlCount() const { return int(m_children.size()); }
    TRpControl* Controls(int index) const { return m_children.at(size_t(index)).get(); }
    // Frees the child at index (it must be one of ours).
    void FreeControl(int index);
    // The control named name anywhere below this one, itself included.
    TRpControl* FindControl(const QString& name);

    // The area aligned children are laid out in, in own coordinates.
    virtual QRect ClientRect() const { return QRect(0, 0, m_width, m_height); }
    // Lays out the aligned children inside ClientRect.
    void Realign();
    // Holds the layout while a design is built (as while a form loads);
    // the last EnableAlign lays out by the design positions.
    void DisableAlign() { ++m_alignDisabled; }
    void EnableAlign();
    // Children in ascending Top, equal Tops in control-list order.
    std::vector<TRpControl*> ChildrenByTop() const;

protected:
    // Raises when parent may not hold this control.
    virtual void CheckParent(TRpControl* parent) const;
    virtual bool AcceptsChildren() const { return true; }
    // Where a child dropped on this control really goes.
    virtual TRpControl* ChildHost() { return this; }
    virtual void BoundsChanged() {}

private:
    void ParentRealign();

    TRpControl* m_parent = nullptr;
    std::vector<std::unique_ptr<TRpControl>> m_children;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    TAlign m_align = alNone;
    bool m_visible = true;
    bool m_aligning = false;
    int m_alignDisabled = 0;
};

// Creates a control of type T inside parent, which owns it.
template <class T, class... Args>
T* NewControl(TRpControl* parent, Args&&... args)
{
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = control.get();
    parent->InsertControl(std::move(control));
    return raw;
}
