#pragma once
// Controls that hold other controls. IContainerUI is the list interface; CContainerUI keeps its
// children (and deletes them with itself), gives each flowing child its whole inner rectangle
// (the rectangle less the inset), places floating children by their offsets, paints children in
// order (later ones on top) clipped to itself, and passes its visibility on to the children.
#include <vector>

#include "toolkit/ControlUI.h"

namespace DuiLib {

class IContainerUI {
public:
    virtual ~IContainerUI() = default;
    // The child at the index, or null out of range.
    virtual CControlUI* GetItemAt(int iIndex) const = 0;
    virtual int GetItemIndex(CControlUI* pControl) const = 0;  // -1 when not a child
    virtual int GetCount() const = 0;
    // Takes ownership; false (and the control not taken) for null.
    virtual bool Add(CControlUI* pControl) = 0;
    virtual bool AddAt(CControlUI* pControl, int iIndex) = 0;  // an index past the end appends
    // Removes and deletes the child; false when it is not one.
    virtual bool Remove(CControlUI* pControl) = 0;
    virtual void RemoveAll() = 0;
};

class CContainerUI : public CControlUI, public IContainerUI {
public:
    CContainerUI() = default;
    ~CContainerUI() override;

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;

    CControlUI* GetItemAt(int iIndex) const override;
    int GetItemIndex(CControlUI* pControl) const override;
    int GetCount() const override;
    bool Add(CControlUI* pControl) override;
    bool AddAt(CControlUI* pControl, int iIndex) override;
    bool Remove(CControlUI* pControl) override;
    void RemoveAll() override;

    const RECT& GetInset() const { return m_rcInset; }
    void SetInset(RECT rc);
    int GetChildPadding() const { return m_nChildPadding; }
    void SetChildPadding(int nPadding);

    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void SetVisible(bool bVisible = true) override;
    void SetInternVisible(bool bVisible = true) override;
    bool SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;
    CControlUI* FindControl(const FindProc& proc, const POINT* pPoint, UINT uFlags) override;

protected:
    // The rectangle inside the inset.
    RECT InnerRect() const;
    // Places a floating child by its offsets from this container's corner.
    void PlaceFloat(CControlUI* pChild);

    std::vector<CControlUI*> m_vecItems;
    RECT m_rcInset;
    int m_nChildPadding = 0;
};

}  // namespace DuiLib
