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

    async function load() {
        return (await request(database.transaction(storeName, "readonly").objectStore(storeName).get(recordKey))) || null;
    }

    // Resolves once the write is committed, so a restart right after it still finds it.
    function save(state) {
        return new Promise((resolve, reject) => {
            const transaction = database.transaction(storeName, "readwrite", { durability: "strict" });
            transaction.objectStore(storeName).put(state, recordKey);
            transaction.oncomplete = () => resolve();
            transaction.onerror = () => reject(transaction.error);
            transaction.onabort = () => reject(transaction.error);
        });
    }

    return { open, load, save };
})();
