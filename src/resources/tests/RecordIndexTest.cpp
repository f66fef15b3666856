// RecordIndex against a plain map: long runs of inserts and erases in a table that
// grows, wraps around and shifts slots back, then a record renamed while filed.
#include "resources/RecordIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "resources/AddressedAssetInfo.h"

namespace {

std::shared_ptr<AddressedAssetInfo> Record(const std::string& path) {
    return std::make_shared<AddressedAssetInfo>(path, AddressedAssetInfo::HandleCallback{});
}

TEST(RecordIndex, FindsExactlyWhatAPlainMapHoldsThroughInsertsAndErases) {
    RecordIndex index;
    std::map<std::string, std::shared_ptr<AddressedAssetInfo>> model;
    std::mt19937 random(7);
    auto path = [](int i) { return "Assets/Res/Item" + std::to_string(i) + ".prefab"; };
    for (int step = 0; step < 20000; ++step) {
        const std::string p = path(static_cast<int>(random() % 3000));
        auto it = model.find(p);
        if (it == model.end()) {
            auto r = Record(p);
            index.Insert(r);
            model.emplace(p, r);
        } else if (random() % 2) {
            EXPECT_TRUE(index.Erase(*it->second));
            EXPECT_FALSE(index.Erase(*it->second));  // no longer filed
            model.erase(it);
        }
        if (step % 1000 == 999) {
            ASSERT_EQ(index.size(), model.size());
            for (int i = 0; i < 3000; ++i) {
                const auto found = index.Find(path(i));
                const auto expected = model.find(path(i));
                ASSERT_EQ(found != nullptr, expected != model.end()) << path(i);
                if (found) {
                    ASSERT_EQ(found->get(), expected->second.get());
                }
            }
        }
    }
}

TEST(RecordIndex, ARenamedRecordStaysFiledUnderItsPathAndGoesByIdentity) {
    RecordIndex index;
    auto first = Record("Assets/a.txt");
    index.Insert(first);
    first->SetPath("Assets/b.txt");
    ASSERT_NE(index.Find("Assets/a.txt"), nullptr);
    EXPECT_EQ(index.Find("Assets/a.txt")->get(), first.get());
    EXPECT_EQ(index.Find("Assets/b.txt"), nullptr);
    auto stranger = Record("Assets/a.txt");  // never filed
    EXPECT_FALSE(index.Erase(*stranger));
    EXPECT_TRUE(index.Erase(*first));
    EXPECT_EQ(index.Find("Assets/a.txt"), nullptr);
    EXPECT_EQ(first->IndexKey(), "Assets/b.txt");  // out of the index, the new path is its own
}

}  // namespace
