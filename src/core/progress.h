// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace linkwerk {

// The steps of a long command that a user may see one after another, each counting its
// own items: reading the folder, reading tags and photo facts, making thumbnails,
// writing the pages.
enum class Phase : unsigned char { Files, Facts, Thumbnails, Pages };

// Called between items of long work with the items done so far and the total (0 when
// the total is not known yet). Returning false stops the work at that point; what was
// finished stays complete. Work that runs in phases says when the next one begins, its
// count starting afresh; a caller that does not ask is not told.
class Progress {
public:
    using Step = std::function<bool(std::size_t done, std::size_t total)>;
    using Enter = std::function<void(Phase)>;

    Progress() = default;
    template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, Progress> && std::is_constructible_v<Step, F>)
        Progress(F&& step)
        : step_(std::forward<F>(step)) {}
    Progress(Step step, Enter enter) : step_(std::move(step)), enter_(std::move(enter)) {}

    bool operator()(std::size_t done, std::size_t total) const { return step_(done, total); }
    explicit operator bool() const { return static_cast<bool>(step_); }

    // The work of `phase` begins.
    void enter(Phase phase) const {
        if (enter_)
            enter_(phase);
    }

private:
    Step step_;
    Enter enter_;
};

} // namespace linkwerk
