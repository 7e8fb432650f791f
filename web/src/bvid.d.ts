/** The largest AV number, 2^51 - 1 (2251799813685247). */
export declare const MAX_AID: number;
/** The version of the bvid library inside. */
export declare const version: string;

/** Why a text is no identifier. */
export type Problem =
  | 'not_an_identifier'  // neither an AV number nor a BV id, nor a video link holding one
  | 'not_a_symbol'       // a BV id with a character that is no symbol of the alphabet
  | 'number_too_large'   // an AV number above MAX_AID
  | 'not_a_real_id'      // a BV id of symbols that no AV number encodes to
  | 'not_a_bv_id'        // decode: an AV number, or a BV id with more around it
  | 'blank'              // nothing but white space
  | 'missing';           // decodeMany: null or undefined

/** A text that is no AV number, BV id or video link. */
export declare class InvalidIdError extends Error {
  readonly name: 'InvalidIdError';
  readonly problem: Problem;
  /** bvconv's words for the problem. */
  readonly reason: string;
  /** For 'not_a_symbol': where the character stands in the text. */
  readonly index?: number;
  /** For decodeMany: the index of the element. */
  readonly element?: number;
}

/** The BV id of an AV number (0 to MAX_AID). TypeError for no whole number, RangeError out of range. */
export declare function encode(aid: number | bigint): string;
/** The AV number of a BV id ("BV" in either case, ten symbols). */
export declare function decode(id: string): number;
/** The AV number of an AV number, a BV id, or a link to a video page. */
export declare function parse(text: string): number;

export interface ConvertTextOptions {
  /** Convert only to this form; left out, each identifier becomes the other form. */
  to?: 'bv' | 'av' | null;
}
/** Rewrites every identifier in running text; every other character is kept. */
export declare function convertText(text: string, options?: ConvertTextOptions): string;

/** convertText over a stream of strings, in constant memory. */
export declare class ConvertTextStream extends TransformStream<string, string> {
  constructor(options?: ConvertTextOptions);
}

/** An identifier that findAll found: text.slice(start, end) is it. */
export interface FoundId {
  /** Where it starts and ends, in UTF-16 code units (string indices). */
  start: number;
  end: number;
  /** Its AV number. */
  aid: number;
  /** 'av' for an AV number ("av170001"), 'bv' for a BV id ("BV17x411w7KC"). */
  form: 'av' | 'bv';
}
/** Every identifier in a text, in order: those convertText converts, and the BV ids after "bvid=". */
export declare function findAll(text: string): FoundId[];

/** What a bad element does: throw (the default) or give null. */
export interface ManyOptions<Errors extends 'throw' | 'null'> {
  errors?: Errors | null;
}
/** AV numbers for encodeMany: numbers and bigints, missing values (which are bad), or a typed array. */
export type AidElements =
  | Iterable<number | bigint | null | undefined>
  | ArrayLike<number | bigint | null | undefined>
  | BigUint64Array | BigInt64Array | Float64Array | Float32Array
  | Uint32Array | Int32Array | Uint16Array | Int16Array | Uint8Array | Int8Array | Uint8ClampedArray;
/** The BV ids of many AV numbers; a bad one a RangeError with `element`, a TypeError for another type. */
export declare function encodeMany(aids: AidElements, options?: ManyOptions<'throw'>): string[];
/** The same; a bad one (a fraction, out of range, NaN, null, undefined) gives null. */
export declare function encodeMany(aids: AidElements, options: ManyOptions<'null'> & { errors: 'null' }): (string | null)[];
/** The AV numbers of many BV ids, as decode reads them; a bad one an InvalidIdError with `element`. */
export declare function decodeMany(ids: Iterable<string | null | undefined> | ArrayLike<string | null | undefined>,
  options?: ManyOptions<'throw'>): number[];
/** The same; a bad one (no BV id, null, undefined) gives null. */
export declare function decodeMany(ids: Iterable<string | null | undefined> | ArrayLike<string | null | undefined>,
  options: ManyOptions<'null'> & { errors: 'null' }): (number | null)[];
