#pragma once

// The automation objects of a Qt WebEngine document, offering the IE-style members the element walk
// uses: document "body" and "write"; body "all"; "all".tags(name); a collection's "length" and
// item(i); an element's properties by name. Chromium has no "all", so "tags" takes a snapshot of the
// body's elements of that tag name, and collections and elements answer from it. Every object belongs
// to the document generation its document was handed out in, and answers nothing once that is gone.

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "app/web/DomBridge.h"
#include "page/Ports.h"

namespace velmora::app {

class DomDocument : public page::AutomationObject {
public:
    DomDocument(QPointer<DomBridge> bridge, unsigned generation);
    page::Value get(const std::string& member) override;
    page::Value call(const std::string& member, const std::vector<page::Value>& args) override;

private:
    QPointer<DomBridge> bridge_;
    unsigned generation_;
};

class DomBody : public page::AutomationObject {
public:
    DomBody(QPointer<DomBridge> bridge, unsigned generation);
    page::Value get(const std::string& member) override;
    page::Value call(const std::string& member, const std::vector<page::Value>& args) override;

private:
    QPointer<DomBridge> bridge_;
    unsigned generation_;
};

// The body's "all": only good for "tags".
class DomAllCollection : public page::AutomationObject {
public:
    DomAllCollection(QPointer<DomBridge> bridge, unsigned generation);
    page::Value get(const std::string& member) override;
    page::Value call(const std::string& member, const std::vector<page::Value>& args) override;

private:
    QPointer<DomBridge> bridge_;
    unsigned generation_;
};

class DomTagCollection : public page::AutomationObject {
public:
    explicit DomTagCollection(std::shared_ptr<DomSnapshot> snapshot);
    page::Value get(const std::string& member) override;
    page::Value call(const std::string& member, const std::vector<page::Value>& args) override;

private:
    std::shared_ptr<DomSnapshot> snapshot_;
};

class DomElement : public page::AutomationObject {
public:
    DomElement(std::shared_ptr<DomSnapshot> snapshot, int index);
    page::Value get(const std::string& member) override;
    page::Value call(const std::string& member, const std::vector<page::Value>& args) override;

private:
    std::shared_ptr<DomSnapshot> snapshot_;
    int index_;
};

}  // namespace velmora::app
