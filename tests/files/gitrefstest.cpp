#include "config/urireference.h"
#include "files/gitbranchmetadataprovider.h"
#include "files/gitproviderfactories.h"
#include "files/gitrefname.h"
#include "files/gitrefprovider.h"
#include "files/gitremoteprovider.h"
#include "gitcontactprobe.h"
#include "gitrepo.h"
#include "platform/linux/linuxprocessrunner.h"

#include <ctime>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>

namespace korvane {
namespace {

using ::testing::ElementsAre;
using Metadata = std::map<std::string, std::string>;

// A real repository whose git runs in the C locale, with `main` as its first branch.
class GitRefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LANG", "C", 1);
        setenv("LC_ALL", "C", 1);
        ASSERT_TRUE(repo.sh("git symbolic-ref HEAD refs/heads/main"));
    }

    // An empty commit on the current branch, authored and committed `secondsAgo` before now.
    bool commit(const std::string& subject, long secondsAgo = 0) const {
        const std::string date = "@" + std::to_string(std::time(nullptr) - secondsAgo) + " +0000";
        return repo.sh("GIT_AUTHOR_DATE='" + date + "' GIT_COMMITTER_DATE='" + date +
                       "' git commit -q --allow-empty --allow-empty-message -m '" + subject + "'");
    }

    // The quiet runner, recording every argument list it is given.
    CommandRunner recording() {
        return [this, git = quietGitRunner(runner)](const std::vector<std::string>& arguments,
                                                    const std::string& root, double timeout) {
            calls.push_back(arguments);
            return git(arguments, root, timeout);
        };
    }

    test::GitRepo repo;
    std::shared_ptr<ProcessRunner> runner = std::make_shared<LinuxProcessRunner>();
    std::vector<std::vector<std::string>> calls;
};

std::map<std::string, Metadata> byLabel(const std::vector<Snippet>& snippets) {
    std::map<std::string, Metadata> labels;
    for (const auto& snippet : snippets) {
        labels[snippet.label] = snippet.metadata.value_or(Metadata{});
    }
    return labels;
}

TEST_F(GitRefsTest, BranchesAreFilteredByAgeAndMarkedStaleFromThirtyOneDays) {
    constexpr long day = 86400;
    constexpr long twoHours = 7200;
    ASSERT_TRUE(commit("fresh work"));
    for (const int days : {91, 60, 31, 30}) {
        const std::string name = "b" + std::to_string(days);
        ASSERT_TRUE(repo.sh("git checkout -q -b " + name + " main"));
        ASSERT_TRUE(commit("work on " + name, days * day + twoHours));
    }
    ASSERT_TRUE(repo.sh("git checkout -q -b quiet main"));
    ASSERT_TRUE(commit(""));
    ASSERT_TRUE(repo.sh("git checkout -q --detach main"));

    const GitRefProvider provider(90, quietGitRunner(runner));
    const auto within = provider.branchSnippets(repo.root(), 90);
    const auto labels = byLabel(within);
    EXPECT_FALSE(labels.contains("b91"));
    EXPECT_FALSE(labels.contains("HEAD"));
    EXPECT_EQ(labels.at("b60").at("stale"), "true");
    EXPECT_EQ(labels.at("b60").at("days_old"), "60");
    EXPECT_EQ(labels.at("b31").at("days_old"), "31");
    EXPECT_FALSE(labels.at("b30").contains("stale"));
    EXPECT_EQ(labels.at("b30").at("subject"), "work on b30");
    EXPECT_EQ(labels.at("quiet").at("subject"), "");
    EXPECT_EQ(labels.at("b30").at("author"), "T");
    EXPECT_EQ(labels.at("b60").at("date"), "9 weeks ago");
    // Newest commit first.
    EXPECT_EQ(within.back().label, "b60");
    EXPECT_EQ(within.back().id, "git:branch:b60");
    EXPECT_EQ(within.back().expansion, "b60");

    const auto all = byLabel(provider.branchSnippets(repo.root(), 0));
    EXPECT_EQ(all.size(), 6u);
    EXPECT_EQ(all.at("b91").at("days_old"), "91");
}

TEST(GitRefLinesTest, LinesWithTooFewFieldsOrBadTimesAndTrimmedTags) {
    const auto now = std::chrono::system_clock::from_time_t(1'800'000'000);
    const std::string recent = std::to_string(1'800'000'000 - 86400);
    const auto branches =
        GitRefProvider::parseBranches({"  a\tA\t1 day ago\t" + recent + "\tsubject\twith tab\t",
                                       "short\tA\t1 day ago", "\t \t", "bad\tA\tnever\tsoon\ts"},
                                      90, now);
    ASSERT_EQ(branches.size(), 1u);
    EXPECT_EQ(branches[0].metadata->at("subject"), "subject");
    EXPECT_EQ(GitRefProvider::parseBranches({"bad\tA\tnever\tsoon\ts"}, 0, now)[0].metadata->at("days_old"),
              std::to_string(1'800'000'000 / 86400));

    const auto tags = GitRefProvider::parseTags({" v1.0 ", "\t", "v2.0"});
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].id, "git:tag:v1.0");
    EXPECT_EQ(tags[1].metadata, (Metadata{{"type", "tag"}}));
}

TEST_F(GitRefsTest, FiveThousandTagsComeBackWhole) {
    ASSERT_TRUE(commit("tagged"));
    // About 140 KB of listing, well past what a pipe holds while nobody reads it.
    ASSERT_TRUE(
        repo.sh("h=$(git rev-parse HEAD) && seq 1 5000 | "
                "awk -v h=$h '{print h \" refs/tags/release-candidate-build-\" $1}' >> .git/packed-refs"));
    const auto snippets = GitRefProvider(90, quietGitRunner(runner)).snippets(repo.root());
    ASSERT_EQ(snippets.size(), 5001u);
    EXPECT_EQ(snippets[0].id, "git:branch:main");
    EXPECT_EQ(snippets[1].id, "git:tag:release-candidate-build-1");
    EXPECT_EQ(snippets.back().metadata, (Metadata{{"type", "tag"}}));
}

TEST_F(GitRefsTest, OnlyAGitFolderOrAFileNamingOneMarksAWorkingTree) {
    ASSERT_TRUE(commit("one"));
    test::TempDir elsewhere;
    const std::string linked = (elsewhere.path() / "linked").string();
    ASSERT_TRUE(repo.sh("git worktree add -q -b side '" + linked + "'"));
    const auto other = elsewhere.write("other/.git", "not a pointer\n");
    elsewhere.write("plain/file", "x");

    EXPECT_TRUE(GitRefProvider::isWorkingTree(repo.root()));
    EXPECT_TRUE(GitRefProvider::isWorkingTree(linked));
    EXPECT_FALSE(GitRefProvider::isWorkingTree(other.parent_path().string()));
    EXPECT_FALSE(GitRefProvider::isWorkingTree((elsewhere.path() / "plain").string()));
    EXPECT_EQ(byLabel(GitRefProvider(0, quietGitRunner(runner)).snippets(linked)).size(), 2u);
}

TEST_F(GitRefsTest, AheadAndBehindTheDefaultBranch) {
    const GitBranchMetadataProvider metadata(recording());
    EXPECT_EQ(metadata.defaultBranch(repo.root()), std::nullopt) << "no commits yet";
    EXPECT_EQ(metadata.aheadBehind("main", repo.root()), std::nullopt);
    EXPECT_TRUE(GitRefProvider(90, quietGitRunner(runner)).snippets(repo.root()).empty());

    ASSERT_TRUE(commit("base"));
    ASSERT_TRUE(repo.sh("git checkout -q -b feature"));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(commit("feature " + std::to_string(i)));
    }
    ASSERT_TRUE(repo.sh("git checkout -q main"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(commit("main " + std::to_string(i)));
    }
    ASSERT_TRUE(repo.sh("git checkout -q --detach feature"));
    EXPECT_EQ(metadata.aheadBehind("feature", repo.root()),
              (Metadata{{"ahead", "5"}, {"behind", "3"}, {"default_branch", "main"}}));
    calls.clear();
    EXPECT_EQ(metadata.aheadBehind("main", repo.root()),
              (Metadata{{"ahead", "0"}, {"behind", "0"}, {"default_branch", "main"}}));
    for (const auto& call : calls) {
        EXPECT_NE(call.front(), "rev-list");
    }

    // A clone names its default branch through origin's HEAD and has a local branch of that name.
    ASSERT_TRUE(repo.sh("git branch trunk feature && git update-ref refs/remotes/origin/trunk feature && "
                        "git symbolic-ref refs/remotes/origin/HEAD refs/remotes/origin/trunk"));
    EXPECT_EQ(metadata.aheadBehind("main", repo.root()),
              (Metadata{{"ahead", "3"}, {"behind", "5"}, {"default_branch", "trunk"}}));
    EXPECT_EQ(metadata.aheadBehind("no-such-branch", repo.root()), std::nullopt);

    ASSERT_TRUE(
        repo.sh("git symbolic-ref --delete refs/remotes/origin/HEAD && git branch -q -m main master"));
    EXPECT_EQ(metadata.defaultBranch(repo.root()), "master");
}

// A downloaded repository names its default branch, or has a branch, that reads as an option: the
// branch figures must not hand it to git as one (rev-list's "--output" would create the file).
TEST_F(GitRefsTest, RefNamesThatReadAsOptionsNeverReachGitAsOptions) {
    const GitBranchMetadataProvider metadata(quietGitRunner(runner));
    ASSERT_TRUE(commit("base"));
    ASSERT_TRUE(repo.sh("git branch feature && mkdir out"));
    const std::string target = (repo.path() / "out" / "x").string();
    ASSERT_TRUE(repo.sh(
        "git update-ref 'refs/remotes/origin/--output=" + target +
        "' main && git symbolic-ref refs/remotes/origin/HEAD 'refs/remotes/origin/--output=" + target + "'"));
    EXPECT_EQ(metadata.defaultBranch(repo.root()), "main");
    EXPECT_EQ(metadata.aheadBehind("feature", repo.root()),
              (Metadata{{"ahead", "0"}, {"behind", "0"}, {"default_branch", "main"}}));
    EXPECT_EQ(metadata.aheadBehind("--output=" + target, repo.root()), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(repo.path() / "out"));

    // Names like these are not offered as branches or tags either.
    ASSERT_TRUE(repo.sh("git update-ref 'refs/heads/--output=" + target +
                        "' main && git update-ref "
                        "'refs/tags/-x' main && git tag v1"));
    std::set<std::string> labels;
    for (const auto& snippet : GitRefProvider(90, quietGitRunner(runner)).snippets(repo.root())) {
        labels.insert(snippet.label);
    }
    EXPECT_EQ(labels, (std::set<std::string>{"feature", "main", "v1"}));
}

TEST(GitRefNameTest, NamesAsCheckRefFormatAcceptsThemWithNoComponentStartingWithADash) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"main", true},
        {"feature/x-1", true},
        {"v1.0", true},
        {"refs/remotes/origin/HEAD", true},
        {"release@2", true},
        {"naïve", true},
        {"a=b", true},
        {"", false},
        {"-x", false},
        {"--output=/tmp/f", false},
        {"feature/-x", false},
        {"a..b", false},
        {".hidden", false},
        {"a/.b", false},
        {"a.", false},
        {"a.lock", false},
        {"a/b.lock/c", false},
        {"/a", false},
        {"a/", false},
        {"a//b", false},
        {"@", false},
        {"a@{1}", false},
        {"a b", false},
        {"a~1", false},
        {"a^", false},
        {"a:b", false},
        {"a?", false},
        {"a*", false},
        {"a[b", false},
        {"a\\b", false},
        {std::string("a\tb"), false},
        {std::string("a\x7f"), false},
        {std::string("a\nb"), false},
    };
    for (const auto& [name, valid] : cases) {
        EXPECT_EQ(isSafeRefName(name), valid) << name;
    }
}

TEST(GitBranchCountsTest, ExactlyTwoWholeNumbers) {
    using Counts = std::optional<std::pair<long long, long long>>;
    EXPECT_EQ(GitBranchMetadataProvider::parseCounts("3\t5\n"), Counts({3, 5}));
    EXPECT_EQ(GitBranchMetadataProvider::parseCounts(" +3  -5 "), Counts({3, -5}));
    for (const char* bad : {"3", "3 5 7", "x 5", "3 5x", "", "++3 5"}) {
        EXPECT_EQ(GitBranchMetadataProvider::parseCounts(bad), std::nullopt) << bad;
    }
}

// Remote fetch URLs and the web address each gives, or none.
const std::vector<std::pair<std::string, std::optional<std::string>>> remoteAddresses = {
    {"git@github.com:owner/repo.git", "https://github.com/owner/repo"},
    {"git@github.com-work:owner/repo.git", "https://github.com/owner/repo"},
    {"ssh://git@gitlab.com/grp/proj.git", "https://gitlab.com/grp/proj"},
    {"ssh://git@gitlab.com:2222/grp/proj.git", "https://gitlab.com:2222/grp/proj"},
    {"ssh://git@bitbucket.org-alias/team/repo", "https://bitbucket.org/team/repo"},
    {"ssh://host.example", std::nullopt},
    {"git://host.example/x", "https://host.example/x"},
    {"http://host.example/x", "https://host.example/x"},
    {"https://host.example/x.git", "https://host.example/x"},
    {"https://host.example/x.git.git", "https://host.example/x.git"},
    {"https://user:ghp_SECRET@github.com/o/r.git", "https://github.com/o/r"},
    {"https://oauth2:glpat-SECRET@gitlab.com:8443/g/p", "https://gitlab.com:8443/g/p"},
    {"http://user:SECRET@host.example/x", "https://host.example/x"},
    {"https://host.example/path@version", "https://host.example/path@version"},
    {"https://github.com/o/r.git?access_token=SECRET", "https://github.com/o/r"},
    {"https://github.com/o/r#SECRET", "https://github.com/o/r"},
    // The authority ends at the first "/", "?" or "#": "pa" would be a port, so there is no address.
    {"https://user:pa#SECRET@github.com/o/r.git", std::nullopt},
    {"https://user:pa?SECRET@github.com/o/r", std::nullopt},
    {"https://example.org?private_token=abc@evil.example", "https://example.org"},
    {"https://example.org#x@evil.example/o/r", "https://example.org"},
    {"git://example.org?x@evil.example/o/r", std::nullopt},
    {"ssh://example.org:#a@SECRET", std::nullopt},
    {"ssh://git@host.example/owner/re@po", "https://host.example/owner/re@po"},
    {"git@host.example:owner/re@po.git", "https://host.example/owner/re@po"},
    {"a@b@host.example:o/r", std::nullopt},
    {"ssh://git@[::1]:2222/o/r.git", "https://[::1]:2222/o/r"},
    {"git@[2001:db8::7]:o/r.git", "https://[2001:db8::7]/o/r"},
    {"https://[::1/o/r", std::nullopt},
    {"https://tok%40en:x%23y@github.com/o/r%40x.git", "https://github.com/o/r%40x"},
    {"https://evil.example%2F@github.com/o/r", "https://github.com/o/r"},
    {"ssh://git@github.com:22:evil.example/o/r", std::nullopt},
    {"ssh://user:SECRET@gitlab.com/g/p.git?x=SECRET", "https://gitlab.com/g/p"},
    {"git://user:SECRET@host.example/x#SECRET", std::nullopt},
    {"git@github.com:o/r.git?private_token=SECRET", "https://github.com/o/r"},
    {"user:pa#SECRET@github.com:o/r", std::nullopt},
    {"/srv/git/repo.git", std::nullopt},
    {"file:///srv/git/repo.git", std::nullopt},
    {"host.example:owner/repo.git", std::nullopt},
    {"git@host.example", std::nullopt},
    // Where git's reading of an address and its plain reading part, the link follows git or is none.
    {"evil.example:@github.com:x/y", std::nullopt},
    {"github.com:owner@evil.example:repo.git", std::nullopt},
    {"git://github.com:@evil.example/x", std::nullopt},
    {"git://evil.example%2F@github.com/x", std::nullopt},
    {"ssh://evil.example%2F@github.com/o/r", std::nullopt},
    {"https://a@b@evil.example/x", std::nullopt},
    {"https://github.com:@evil.example/x", "https://evil.example/x"},
    {"https://github.com\\@evil.example/x", "https://evil.example/x"},
    {"https://evil.example\\@github.com/x", "https://github.com/x"},
    {"https://github%2Ecom/o/r", std::nullopt},
    {"https://github.com:99999/o/r", std::nullopt},
    {"ssh://git@host.example:65536/x", std::nullopt},
    {"ssh://u:p@host.example:22/x", std::nullopt},
    {"ssh://u@host.example/p@[x]/y", std::nullopt},
    {"ssh://u@host.example/p%40[x]/y", std::nullopt},
    {"ssh://git@host.example/o%00/r", "https://host.example/o%00/r"},
    {"git@host.example:o/@[x]:y", std::nullopt},
    {"git@[host.example:22]:x", std::nullopt},
    {"ssh://-oProxyCommand=x/y", std::nullopt},
    {"ssh://-oProxyCommand=x@host.example/y", std::nullopt},
    {"-oProxyCommand=x@host.example:y", std::nullopt},
    {"https://-x.example/o/r", std::nullopt},
    {"ext::ssh -l u@host.example:x", std::nullopt},
    {"fd::7", std::nullopt},
    {"https::github.com/o/r", std::nullopt},
    {"ssh://@host.example/x", std::nullopt},
    {"https:///x", std::nullopt},
    {"ssh:///x", std::nullopt},
    {"git@:x", std::nullopt},
    {"git+ssh://git@host.example/x", std::nullopt},
    {"git@gitlab.com-evil.example:x/y.git", "https://gitlab.com-evil.example/x/y"},
    {"ssh://git@github.com-evil.example/o/r", "https://github.com-evil.example/o/r"},
    {"ssh://git@github.com-work:2222/o/r", "https://github.com-work:2222/o/r"},
    {"ssh://host.example:/x", "https://host.example/x"},
    {"git://[::1]:9418/x", "https://[::1]:9418/x"},
    // git's transfer library refuses an http(s) address with a space or an ASCII control in it.
    {"https://host.example/with space", std::nullopt},
    {"https://host.example/x?a b", std::nullopt},
    {"https://u b@host.example/x", std::nullopt},
    {"http://host.example/a\tb", std::nullopt},
    {"https://u\x01@host.example/x", std::nullopt},
    {"https://host.example/a%20b", "https://host.example/a%20b"},
    // A path from the repository's configuration that carries control or a line break gives no link.
    {"ssh://git@github.com/o/r\x1b[201~x", std::nullopt},
    {"git@github.com:o/r\x07.git", std::nullopt},
    {"ssh://git@host.example/o/r\x7f", std::nullopt},
    {"ssh://git@host.example/o/\xc2\x9b[31m", std::nullopt},
    {"git@github.com:o/\xe2\x80\xaer.git", std::nullopt},
    {"git@github.com:o/r\xff", std::nullopt},
};

TEST(GitRemoteAddressTest, RemotesBecomeWebAddressesWithoutUserInformation) {
    for (const auto& [remote, web] : remoteAddresses) {
        EXPECT_EQ(GitRemoteProvider::webURL(remote), web) << remote;
    }
}

// Each address is handed to the real git: a link must name the host git contacts (an SSH alias of a
// service naming the service), and an address through which git reaches no host gives no link.
TEST(GitRemoteAddressTest, ALinkNamesTheHostGitContacts) {
    test::GitContactProbe probe;
    for (const auto& [remote, expected] : remoteAddresses) {
        const auto web = GitRemoteProvider::webURL(remote);
        if (!web) {
            continue;
        }
        const auto authority = UriReference::Authority::parse(*UriReference::split(*web).authority);
        ASSERT_TRUE(authority) << *web;
        std::string host(authority->host);
        if (host.starts_with('[')) {
            host = host.substr(1, host.size() - 2);
        }
        const auto contacted = probe.contactedHost(remote);
        if (!contacted) {
            ADD_FAILURE() << remote << " links to " << *web << " but git contacts no host";
            continue;
        }
        const std::string_view suffix =
            std::string_view(*contacted).substr(std::min(contacted->size(), host.size()));
        const bool alias = contacted->starts_with(host) && suffix.starts_with('-') &&
                           suffix.find('.') == std::string_view::npos;
        EXPECT_TRUE(*contacted == host || alias)
            << remote << " links to " << *web << " but git contacts " << *contacted;
    }
}

TEST(GitRemoteAddressTest, ServicePagesByHostKeyword) {
    const std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>> cases =
        {
            {"https://github.com/o/r", "https://github.com/o/r/issues", "https://github.com/o/r/pulls"},
            {"https://gitlab.com/g/p", "https://gitlab.com/g/p/-/issues",
             "https://gitlab.com/g/p/-/merge_requests"},
            {"https://bitbucket.org/t/r", "https://bitbucket.org/t/r/issues",
             "https://bitbucket.org/t/r/pull-requests"},
            {"https://code.example/o/r", std::nullopt, std::nullopt},
            {"https://GitHub.example/o/r", std::nullopt, std::nullopt},
            {"https://gitlab.example.com/github/r", "https://gitlab.example.com/github/r/-/issues",
             "https://gitlab.example.com/github/r/-/merge_requests"},
            {"https://github.com/o/with space", std::nullopt, std::nullopt},
        };
    for (const auto& [web, issues, pulls] : cases) {
        EXPECT_EQ(GitRemoteProvider::issuesURL(web), issues) << web;
        EXPECT_EQ(GitRemoteProvider::pullRequestsURL(web), pulls) << web;
    }
    EXPECT_EQ(GitRemoteProvider::repositoryPath("https://github.com/o/r/"), "o/r");
    EXPECT_EQ(GitRemoteProvider::repositoryPath("https://host.example"), std::nullopt);
}

TEST_F(GitRefsTest, TheFirstRemoteServesWhenThereIsNoOriginAndItsTokenStaysHome) {
    GitRemoteProvider provider(quietGitRunner(runner));
    EXPECT_TRUE(provider.snippets(repo.root()).empty());
    ASSERT_TRUE(repo.sh("git remote add upstream https://bot:ghp_SECRET@github.com/owner/repo.git"));
    const auto links = provider.snippets(repo.root());
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].id, "git:remote:origin");
    EXPECT_EQ(links[0].label, "repo-origin");
    EXPECT_EQ(links[0].url, "https://github.com/owner/repo");
    EXPECT_EQ(links[0].displayName, "owner/repo");
    EXPECT_EQ(links[1].url, "https://github.com/owner/repo/issues");
    EXPECT_EQ(links[2].url, "https://github.com/owner/repo/pulls");
    for (const auto& link : links) {
        EXPECT_EQ(link.source, SnippetSource::gitRemote());
        EXPECT_EQ(link.url->find("SECRET"), std::string::npos);
    }
    ASSERT_TRUE(repo.sh("git remote add origin git@code.example:team/tool.git"));
    const auto own = provider.snippets(repo.root());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].url, "https://code.example/team/tool");
}

// A remote's name comes from the repository: one that reads as an option is still only a name.
TEST_F(GitRefsTest, ARemoteNamedLikeAnOptionIsOnlyAName) {
    GitRemoteProvider provider(quietGitRunner(runner));
    ASSERT_TRUE(repo.sh("git remote add -- --push https://github.com/owner/repo.git"));
    const auto links = provider.snippets(repo.root());
    ASSERT_FALSE(links.empty());
    EXPECT_EQ(links[0].url, "https://github.com/owner/repo");
}

TEST(GitProviderFactoriesTest, FactoriesMakeTheGitProvidersWhileTheRunnerLives) {
    ProviderFactories factories;
    auto runner = std::make_shared<LinuxProcessRunner>();
    installGitProviderFactories(factories, runner);
    auto refs = std::dynamic_pointer_cast<GitRefProvider>(factories.gitRefs(30));
    ASSERT_NE(refs, nullptr);
    EXPECT_EQ(refs->maxBranchAgeDays(), 30);
    EXPECT_NE(std::dynamic_pointer_cast<GitRemoteProvider>(factories.gitRemotes()), nullptr);
    refs.reset();
    runner.reset();
    EXPECT_EQ(factories.gitRefs(30), nullptr);
    EXPECT_EQ(factories.gitRemotes(), nullptr);
}

} // namespace
} // namespace korvane
