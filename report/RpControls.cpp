/*
 * Keeps a tree of owned controls and lays out their aligned children. Each parent owns its
 * children through unique_ptr in list order; InsertControl, SetParent and Detach move ownership
 * and keep m_parent in step with the parent's list. A change of bounds, alignment or visibility of
 * an aligned child makes the parent Realign, which places the aligned children inside ClientRect
 * through SetBounds. m_aligning stops that from re-entering, and DisableAlign/EnableAlign hold it
 * off while a design is built.
 */
#include "report/RpControls.h"

#include <algorithm>
#include <stdexcept>

TRpControl::TRpControl() = default;

TRpControl::~TRpControl() = default;

void TRpControl::SetBounds(int left, int top, int width, int height)
{
    // Negative sizes become zero before the change test, so SetWidth(-5) on a zero-width control
    // changes nothing and raises no events.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    // Children are placed in own coordinates, so only a change of size lays them out again; any
    // change of an aligned control goes to the parent, which may move it back.
    const bool resized = width != m_width || height != m_height;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    BoundsChanged();
    if (resized)
        Realign();
    if (m_align != alNone)
        ParentRealign();
}

void TRpControl::SetAlign(TAlign align)
{
    if (align == m_align)
        return;
    m_align = align;
    // Also runs when the new value is alNone, so the parent gives the freed space to the others.
    ParentRealign();
}

void TRpControl::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (m_align != alNone)
        ParentRealign();
}

TRpControl* TRpControl::InsertControl(std::unique_ptr<TRpControl> control)
{
    if (!control)
        throw std::invalid_argument("InsertControl without a control");
    // A control may pass its children on to its ChildHost; the call repeats there, so the host's
    // own checks apply.
    TRpControl* host = ChildHost();
    if (host != this)
        return host->InsertControl(std::move(control));
    // When CheckParent throws, the parameter still owns the control and frees it while the
    // exception unwinds.
    control->CheckParent(this);
    if (control->m_parent)
        throw std::logic_error("InsertControl of a control that has a parent");
    TRpControl* raw = control.get();
    raw->m_parent = this;
    m_children.push_back(std::move(control));
    if (raw->m_align != alNone)
        Realign();
    return raw;
}

void TRpControl::SetParent(TRpControl* parent)
{
    if (parent == m_parent)
        return;
    if (!m_parent)
        throw std::logic_error("SetParent of a control nobody owns; use InsertControl");
    if (!parent)
        throw std::logic_error("SetParent(nullptr); use Detach");
    TRpControl* host = parent->ChildHost();
    CheckParent(host);
    host->InsertControl(Detach());
}

std::unique_ptr<TRpControl> TRpControl::Detach()
{
    TRpControl* parent = m_parent;
    if (!parent)
        return nullptr;
    auto& list = parent->m_children;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [this](const auto& c) { return c.get() == this; });
    // The owner is moved out before erase, so erasing the empty slot does not destroy the control.
    std::unique_ptr<TRpControl> self = std::move(*it);
    list.erase(it);
    m_parent = nullptr;
    if (m_align != alNone)
        parent->Realign();
    return self;
}

void TRpControl::FreeControl(int index)
{
    // The returned owner is a temporary, so the child is destroyed at the end of this statement; a
    // bad index throws std::out_of_range from at().
    Controls(index)->Detach();
}

TRpControl* TRpControl::FindControl(const QString& name)
{
    // Depth first in list order: of several controls with one name, the first in pre-order is
    // found.
    if (Name.compare(name, Qt::CaseInsensitive) == 0)
        return this;
    for (const auto& child : m_children) {
        if (TRpControl* found = child->FindControl(name))
            return found;
    }
    return nullptr;
}

std::vector<TRpControl*> TRpControl::ChildrenByTop() const
{
    std::vector<TRpControl*> result;
    result.reserve(m_children.size());
    for (const auto& child : m_children)
        result.push_back(child.get());
    std::stable_sort(result.begin(), result.end(),
                     [](const TRpControl* a, const TRpControl* b) { return a->Top() < b->Top(); });
    return result;
}

void TRpControl::CheckParent(TRpControl* parent) const
{
    if (parent && !parent->AcceptsChildren())
        throw std::logic_error("control cannot hold children");
}

void TRpControl::ParentRealign()
{
    if (m_parent)
        m_parent->Realign();
}

void TRpControl::EnableAlign()
{
    // Extra calls do nothing, since the counter stays at zero; only the step down to zero lays
    // out.
    if (m_alignDisabled > 0 && --m_alignDisabled == 0)
        Realign();
}

// Aligned children are placed in the order top, bottom, left, right, client;
// within one kind by their position, as the form controls did.
void TRpControl::Realign()
{
    if (m_aligning || m_alignDisabled > 0 || m_children.empty())
        return;
    m_aligning = true;
    // These four edges shrink as each kind is placed, so every kind gets what the kinds before
    // left; all alClient children get the same rest.
    QRect r = ClientRect();
    int left = r.left();
    int top = r.top();
    int right = left + r.width();
    int bottom = top + r.height();
    for (const TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TRpControl*> list;
        for (const auto& child : m_children) {
            if (child->m_align != kind || !child->m_visible)
                continue;
            TRpControl* c = child.get();
            // Insertion order: alTop sorts by top edge and alLeft by left edge, keeping list order
            // for equals; alBottom and alRight sort the outermost edge first, a later equal before
            // an earlier one. E.g. alTop children at tops 50 and 10 are stacked 10 first.
            auto before = [kind, c](const TRpControl* o) {
                switch (kind) {
                case alTop: return c->m_top < o->m_top;
                case alBottom: return c->m_top + c->m_height >= o->m_top + o->m_height;
                case alLeft: return c->m_left < o->m_left;
                case alRight: return c->m_left + c->m_width >= o->m_left + o->m_width;
                default: return false;
                }
            };
            list.insert(std::find_if(list.begin(), list.end(), before), c);
        }
        for (TRpControl* c : list) {
            // The design width and height are read before SetBounds; the edge then moves by the
            // size after SetBounds has clamped it.
            const int w = c->m_width;
            const int h = c->m_height;
            switch (kind) {
            case alTop:
                c->SetBounds(left, top, right - left, h);
                top += c->m_height;
                break;
            case alBottom:
                c->SetBounds(left, bottom - h, right - left, h);
                bottom -= c->m_height;
                break;
            case alLeft:
                c->SetBounds(left, top, w, bottom - top);
                left += c->m_width;
                break;
            case alRight:
                c->SetBounds(right - w, top, w, bottom - top);
                right -= c->m_width;
                break;
            default:
                c->SetBounds(left, top, right - left, bottom - top);
                break;
            }
        }
    }
    m_aligning = false;
}
