// Keeps the demo mailbox in the page's IndexedDB, so it survives restarts (attachments included).
"use strict";

const Store = (() => {
    const databaseName = "nuvo-demo";
    const storeName = "state";
    const recordKey = "mailbox";
    let database = null;

    function request(operation) {
        return new Promise((resolve, reject) => {
            operation.onsuccess = () => resolve(operation.result);
            operation.onerror = () => reject(operation.error);
        });
    }

    async function open() {
        const opening = indexedDB.open(databaseName, 1);
        opening.onupgradeneeded = () => opening.result.createObjectStore(storeName);
        database = await request(opening);
    }

    function transaction(mode) {
        return database.transaction(storeName, mode).objectStore(storeName);
    }

    async function load() {
        return (await request(transaction("readonly").get(recordKey))) || null;
    }

    async function save(state) {
        await request(transaction("readwrite").put(state, recordKey));
    }

    return { open, load, save };
})();
