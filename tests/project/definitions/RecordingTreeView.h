/*
 * Replaces a real tree control with a vector whose index is the handle minus 1. Deleting marks an
 * item and leaves it in place, so handles keep their meaning and are not reused. Calls are logged
 * before their handles are checked, so a refused call appears in the log too.
 */
#pragma once
// An ITreeViewControl that keeps its items in memory, numbered from 1 in
// the order of insertion, and records every call, for the tests of the
// tree helpers.

#include "project/definitions/DefinitionTree.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

class CRecordingTreeView : public ITreeViewControl {
public:
    struct Item {
        TreeItem handle = kNoTreeItem;
        TreeItem parent = kNoTreeItem;
        std::string text;
        int image = -1;
        int selectedImage = -1;
        void* data = nullptr;
        bool deleted = false;
    };

    TreeItem InsertItem(const std::string& text, int image, int selectedImage, TreeItem parent) override {
        calls.push_back("InsertItem " + text);
        // The size counts deleted items as well. With refuseFrom at 3, two insertions succeed and
        // later ones fail, because a refusal does not let the vector grow.
        if (refuseFrom != 0 && items.size() + 1 >= refuseFrom) return kNoTreeItem;
        if (parent != kTreeRoot && !Live(parent)) return kNoTreeItem;
        Item item;
        item.handle = items.size() + 1;
        item.parent = parent;
        item.text = text;
        item.image = image;
        item.selectedImage = selectedImage;
        items.push_back(item);
        return item.handle;
    }
    bool SetItemData(TreeItem handle, void* data) override {
        calls.push_back("SetItemData " + std::to_string(handle));
        if (!Live(handle)) return false;
        items[handle - 1].data = data;
        return true;
    }
    bool DeleteItem(TreeItem handle) override {
        calls.push_back("DeleteItem " + std::to_string(handle));
        if (!Live(handle)) return false;
        items[handle - 1].deleted = true;
        // The recursion logs a DeleteItem call for each descendant. It changes flags only, so the
        // vector does not move under this loop.
        for (Item& child : items)
            if (child.parent == handle && !child.deleted) DeleteItem(child.handle);
        return true;
    }

    // The live items below `parent`, in order.
    std::vector<const Item*> ChildrenOf(TreeItem parent) const {
        // The pointers lead into items and hold only until the next insertion, which may move the
        // vector.
        std::vector<const Item*> children;
        for (const Item& item : items)
            if (item.parent == parent && !item.deleted) children.push_back(&item);
        return children;
    }
    std::vector<std::string> TextsOf(TreeItem parent) const {
        std::vector<std::string> texts;
        for (const Item* item : ChildrenOf(parent)) texts.push_back(item->text);
        return texts;
    }

    std::vector<Item> items;
    std::vector<std::string> calls;
    // Refuses the insertion that would make the n-th item (0: never).
    std::size_t refuseFrom = 0;

private:
    bool Live(TreeItem handle) const {
        // The range is tested first, so that the index is valid when the flag is read.
        return handle >= 1 && handle <= items.size() && !items[handle - 1].deleted;
    }
};
