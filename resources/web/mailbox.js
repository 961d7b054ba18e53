// The demo mailbox's data: mails, folders (mail sets) and their entries, kept in one state object.
"use strict";

class TutaError extends Error {
    constructor(name, message) {
        super(message);
        this.name = name;
    }
}

const Mailbox = (() => {
    const typeIds = { groupRoot: 693, mailbox: 125, mailSet: 429, mailSetEntry: 1450, mail: 97 };

    const key = id => id[0] + "/" + id[1];
    const sameId = (a, b) => Array.isArray(a) && Array.isArray(b) && a[0] === b[0] && a[1] === b[1];
    const clone = value => JSON.parse(JSON.stringify(value));
    const nextId = state => Demo.pad(state.next++);

    // The entity updates and counter changes of one operation, posted when it is done.
    class Batch {
        constructor() {
            this.updates = [];
            this.countersChanged = false;
        }
        add(typeId, id, operation) {
            this.updates.push({ typeRef: { app: "tutanota", typeId }, instanceListId: id[0], instanceId: id[1], operation });
        }
    }

    function folder(state, id) {
        const found = state.folders.find(set => sameId(set._id, id));
        if (!found)
            throw new TutaError("NotFoundError", "folder " + JSON.stringify(id));
        return found;
    }

    function folderOfType(state, folderType) {
        return state.folders.find(set => set.folderType === folderType);
    }

    function mail(state, id) {
        const found = Array.isArray(id) && state.mails[key(id)];
        if (!found)
            throw new TutaError("NotFoundError", "mail " + JSON.stringify(id));
        return found;
    }

    function addEntry(state, target, mailId, batch) {
        const entry = { _id: [target.entries, nextId(state)], mail: mailId };
        state.entries[target.entries].push(entry);
        batch && batch.add(typeIds.mailSetEntry, entry._id, "0");
        return entry;
    }

    function removeEntries(state, mailId, batch) {
        for (const entries of Object.values(state.entries)) {
            const index = entries.findIndex(entry => sameId(entry.mail, mailId));
            if (index >= 0) {
                const [entry] = entries.splice(index, 1);
                batch && batch.add(typeIds.mailSetEntry, entry._id, "2");
            }
        }
    }

    // Adds a mail described by `fields` to `target`: {subject, sender, received (ms), unread, html,
    // list, headers, attachments, inline, newsletter, draft, replyType, to, cc}.
    function createMail(state, target, fields, batch) {
        const id = [fields.list || Demo.mailListIds[0], nextId(state)];
        const attachments = (fields.attachments || []).map(file => {
            const fileId = [Demo.fileListId, nextId(state)];
            state.files[key(fileId)] = { _id: fileId, name: file.name, mimeType: file.mimeType, base64: file.base64,
                size: atob(file.base64).length };
            return fileId;
        });
        const entity = {
            _id: id, subject: fields.subject, sender: fields.sender, receivedDate: { $date: fields.received },
            unread: !!fields.unread, listUnsubscribe: !!fields.newsletter, replyType: fields.replyType || "0",
            attachments, sets: [target._id], state: fields.draft ? "0" : "2", messageId: "<" + id[1] + "@demo.mavrel.nl>",
        };
        state.mails[key(id)] = entity;
        state.bodies[key(id)] = {
            html: fields.html || "", headers: fields.headers || [], inline: fields.inline || [],
            to: fields.to || [{ name: "Demo", address: "demo@demo.mavrel.nl" }], cc: fields.cc || [], replyTo: fields.replyTo || [],
            sendAt: fields.sendAt,
        };
        addEntry(state, target, id, batch);
        batch && batch.add(typeIds.mail, id, "0");
        if (batch && entity.unread)
            batch.countersChanged = true;
        return entity;
    }

    function move(state, ids, target, batch) {
        for (const id of ids) {
            const entity = mail(state, id);
            removeEntries(state, id, batch);
            addEntry(state, target, id, batch);
            entity.sets = [target._id];
            batch.add(typeIds.mail, id, "1");
            if (entity.unread)
                batch.countersChanged = true;
        }
    }

    function remove(state, ids, batch) {
        for (const id of ids) {
            const entity = mail(state, id);
            removeEntries(state, id, batch);
            for (const fileId of entity.attachments)
                delete state.files[key(fileId)];
            delete state.mails[key(id)];
            delete state.bodies[key(id)];
            batch.add(typeIds.mail, id, "2");
            batch.countersChanged = true;
        }
    }

    function setUnread(state, ids, unread, batch) {
        for (const id of ids) {
            const entity = mail(state, id);
            if (entity.unread !== unread) {
                entity.unread = unread;
                batch.add(typeIds.mail, id, "1");
                batch.countersChanged = true;
            }
        }
    }

    // One counter per folder, named by the folder's element id.
    function counterValues(state) {
        return state.folders.map(set => ({
            counterId: set._id[1],
            count: String(state.entries[set.entries].filter(entry => state.mails[key(entry.mail)].unread).length),
        }));
    }

    function visibleFolders(state) {
        return state.folders.filter(set => !state.hiddenFolders.includes(set._id[1]));
    }

    function foldersHolding(state, id) {
        return state.folders.filter(set => state.entries[set.entries].some(entry => sameId(entry.mail, id))).map(set => set._id);
    }

    return { typeIds, key, sameId, clone, nextId, Batch, folder, folderOfType, mail, createMail, move, remove, setUnread,
        counterValues, visibleFolders, foldersHolding, addEntry, removeEntries };
})();
